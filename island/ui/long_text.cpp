#include "island/ui/long_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "island/ui/font.h"
#include "island/ui/paint_area.h"

namespace island::ui {

namespace {

long shapedLines = 0;
// Pages kept shaped per text: what a tall window shows of it, and a page either side.
constexpr size_t keptPages = 8;

// The advances of one face, character by character, as its metrics give them (no kerning, no shaping).
class Advances {
  public:
    explicit Advances(const QFont& font) : metrics_(font, textDevice()) {}
    double of(char32_t c) {
        if (c < low_.size()) {
            float& known = low_[c];
            if (std::isnan(known)) known = float(measure(c));
            return known;
        }
        auto [at, made] = high_.try_emplace(c, 0.0f);
        if (made) at->second = float(measure(c));
        return at->second;
    }

  private:
    double measure(char32_t c) const {
        if (c <= 0xFFFF) return metrics_.horizontalAdvance(QChar(char16_t(c)));
        return metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
    }
    QFontMetricsF metrics_;
    std::vector<float> low_ = std::vector<float>(0x3000, std::nanf(""));
    std::unordered_map<char32_t, float> high_;
};

// The advances of a run's face: the text's font with the run's weight, slant and design.
Advances& advancesFor(const Font& base, const TextRun& run) {
    static std::unordered_map<QString, std::unique_ptr<Advances>> known;
    // The faces asked for last, as the many short texts of one table or list keep asking (a bold run in
    // each row of regular ones, a semibold header).
    struct Last {
        Font base;
        std::optional<Font::Weight> weight;
        bool italic = false;
        bool monospaced = false;
        Advances* advances = nullptr;
        bool operator==(const Last& other) const {
            return base == other.base && weight == other.weight && italic == other.italic &&
                   monospaced == other.monospaced;
        }
    };
    static std::array<Last, 4> recent;
    const Last asked{base, run.weight, run.italic, run.monospaced};
    for (const Last& last : recent) {
        if (last.advances && last == asked) return *last.advances;
    }
    QFont font = base.qfont();
    if (run.weight) font.setWeight(qtWeight(*run.weight));
    if (run.italic) font.setItalic(true);
    if (run.monospaced) font.setFamilies(withFallbacks(monospacedFamily()));
    const QString key = font.key();
    auto found = known.find(key);
    if (found == known.end()) found = known.emplace(key, std::make_unique<Advances>(font)).first;
    std::rotate(recent.rbegin(), recent.rbegin() + 1, recent.rend());
    recent.front() = asked;
    recent.front().advances = found->second.get();
    return *found->second;
}

bool isSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0x2002 || c == 0x2003 || c == 0x2009;
}

// Breaks `text`'s lines after spaces, else anywhere, where the advances of the runs' faces reach `width`
// (infinity: at line feeds alone), telling `endedLine` where each line's successor starts and how wide the
// line is without its trailing spaces; the last line ends with the text (an empty one after a final line
// feed, as a shaped layout has).
template <class EndedLine>
void breakByAdvances(const AttributedText& text, const Font& font, double width, EndedLine endedLine) {
    const double limit = std::isinf(width) ? infinity : std::max(width, 1.0);
    int lineStart = 0;
    double x = 0;            // the line's width so far
    double inked = 0;        // ... without its trailing spaces
    int breakAt = -1;        // just after the last space of the line: where it may break
    double beforeBreak = 0;  // the width up to there
    auto endLine = [&](int next) {
        endedLine(next, inked);
        lineStart = next;
    };
    int at = 0;
    for (const TextRun& run : text.runs) {
        Advances& advances = advancesFor(font, run);
        const QString& chars = run.text;
        for (qsizetype i = 0; i < chars.size(); ++i, ++at) {
            char32_t c = chars[i].unicode();
            int size = 1;
            if (chars[i].isHighSurrogate() && i + 1 < chars.size() && chars[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
                size = 2;
            }
            if (c == '\n') {
                endLine(at + 1);
                x = inked = 0;
                breakAt = -1;
                continue;
            }
            const double advance = advances.of(c);
            const bool space = isSpace(c);
            // Spaces hang past the width at a line's end, as they do in a shaped layout.
            if (!space && x + advance > limit && at > lineStart) {
                if (breakAt > lineStart) {
                    const double carried = x - beforeBreak;
                    // The line ends before the spaces that end it.
                    endLine(breakAt);
                    x = inked = carried;
                } else {
                    endLine(at);
                    x = inked = 0;
                }
                breakAt = -1;
            }
            x += advance;
            if (space) {
                breakAt = at + size;
                beforeBreak = x;
            } else {
                inked = x;
            }
            if (size == 2) {
                ++i;
                ++at;
            }
        }
    }
    // The last line ends with the text (an empty one after a final line feed, as a shaped layout has).
    endLine(at);
}

}  // namespace

bool isLongText(const AttributedText& text) {
    qsizetype characters = 0;
    qsizetype lines = 1;
    for (const TextRun& run : text.runs) {
        characters += run.text.size();
        lines += run.text.count(QChar('\n'));
    }
    return characters > longTextCharacters || lines > longTextLines;
}

TextPages::TextPages(const AttributedText& text, const TextRequest& request)
    : text_(text.string()), ranges_(textFormats(text, request.font, request.scheme)), request_(request) {
    request_.text = nullptr;
    {
        // The pitch a line of the text's font takes, as a short text's layout sets it.
        auto sample = shapedLayout(QStringLiteral("X"), request_, {});
        sample->beginLayout();
        QTextLine line = sample->createLine();
        line.setLeadingIncluded(true);
        line.setLineWidth(1e7);
        sample->endLayout();
        pitch_ = line.height();
        ascent_ = line.ascent();
    }
    starts_.push_back(0);
    breakByAdvances(text, request.font, request.width, [this](int next, double inked) {
        width_ = std::max(width_, inked);
        widths_.push_back(float(inked));
        starts_.push_back(next);
    });
    alignWidth_ = std::isinf(request.width) ? std::ceil(width_) : std::min(std::ceil(width_), request.width);

    for (int line = 0; line < lineCount();) {
        pageStarts_.push_back(line);
        const int first = starts_[size_t(line)];
        int next = line + 1;
        while (next < lineCount() && next - line < pageLines &&
               starts_[size_t(next) + 1] - first <= pageCharacters)
            ++next;
        line = next;
    }
    pageStarts_.push_back(lineCount());
}

const QTextLayout& TextPages::page(int index) const {
    for (auto it = shaped_.begin(); it != shaped_.end(); ++it) {
        if (it->first != index) continue;
        shaped_.splice(shaped_.begin(), shaped_, it);
        return *shaped_.front().second;
    }
    const int firstLine = pageStarts_[size_t(index)];
    const int endLine = pageStarts_[size_t(index) + 1];
    const int from = starts_[size_t(firstLine)];
    const int length = starts_[size_t(endLine)] - from;
    auto layout = shapedLayout(text_.mid(from, length), request_, clipFormats(ranges_, from, length));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    option.setUseDesignMetrics(true);
    layout->setTextOption(option);
    layout->beginLayout();
    for (int line = firstLine; line < endLine; ++line) {
        QTextLine shaped = layout->createLine();
        if (!shaped.isValid()) break;
        shaped.setLeadingIncluded(true);
        // The breaks are the ones the size was measured with, whatever the shaped advances say.
        shaped.setNumColumns(starts_[size_t(line) + 1] - starts_[size_t(line)]);
        double offset = 0;
        if (request_.alignment != TextAlignment::leading) {
            const double room = alignWidth_ - widths_[size_t(line)];
            offset = request_.alignment == TextAlignment::center ? room / 2 : room;
        }
        shaped.setPosition({offset, (line - firstLine) * pitch_});
        ++shapedLines;
    }
    layout->endLayout();
    shaped_.emplace_front(index, std::move(layout));
    if (shaped_.size() > keptPages) shaped_.pop_back();
    return *shaped_.front().second;
}

void TextPages::draw(QPainter& painter, QPointF origin) const {
    if (lineCount() == 0 || pitch_ <= 0) return;
    bool invertible = false;
    const QTransform toLayout = painter.transform().inverted(&invertible);
    if (!invertible) return;
    const QRectF reached = toLayout.mapRect(QRectF(paintableArea(painter)));
    const int first = std::clamp(int(std::floor((reached.top() - origin.y()) / pitch_)) - 1, 0, lineCount());
    const int end = std::clamp(int(std::ceil((reached.bottom() - origin.y()) / pitch_)) + 1, 0, lineCount());
    if (first >= end) return;
    auto pageOf = [this](int line) {
        return int(std::upper_bound(pageStarts_.begin(), pageStarts_.end(), line) - pageStarts_.begin()) - 1;
    };
    for (int index = pageOf(first); index <= pageOf(end - 1); ++index) {
        const QTextLayout& layout = page(index);
        const double top = origin.y() + pageStarts_[size_t(index)] * pitch_;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const int line = pageStarts_[size_t(index)] + i;
            if (line < first || line >= end) continue;
            layout.lineAt(i).draw(&painter, {origin.x(), top});
        }
    }
}

namespace {

// The long texts laid out most recently, newest first. A text is measured at a few widths in a pass, and the
// transcript holds a message twice (its plain column and its scrolling one), so the same request comes
// again; the entries keep their texts' characters, which are bounded in all beyond the newest two.
struct LongLayout {
    AttributedText text;
    TextRequest request;  // its text pointer is not kept
    std::shared_ptr<const TextLayout> layout;
};
constexpr size_t keptLayouts = 8;
constexpr qsizetype keptCharacters = 8 << 20;

std::list<LongLayout>& longLayouts() {
    static std::list<LongLayout> layouts;
    return layouts;
}

qsizetype characters(const AttributedText& text) {
    qsizetype count = 0;
    for (const TextRun& run : text.runs) count += run.text.size();
    return count;
}

std::shared_ptr<const TextLayout> makeLongLayout(const AttributedText& text, const TextRequest& request) {
    auto pages = std::make_shared<TextPages>(text, request);
    auto result = std::make_shared<TextLayout>();
    result->size = QSizeF(pages->width() > 0 ? std::ceil(pages->width() - 0.001) : 0,
                          pages->lineCount() * pages->pitch());
    if (!std::isinf(request.width))
        result->size.setWidth(std::min(result->size.width(), std::max(request.width, 0.0)));
    result->firstBaseline = pages->ascent();
    result->lastBaseline = (pages->lineCount() - 1) * pages->pitch() + pages->ascent();
    result->shown = text.string();
    result->pages = std::move(pages);
    return result;
}

}  // namespace

std::shared_ptr<const TextLayout> layoutLongText(const AttributedText& text, const TextRequest& request) {
    auto& layouts = longLayouts();
    for (auto it = layouts.begin(); it != layouts.end(); ++it) {
        const TextRequest& r = it->request;
        if (r.textHash != request.textHash || r.width != request.width || !(r.font == request.font) ||
            r.alignment != request.alignment || r.scheme != request.scheme || !(it->text == text))
            continue;
        layouts.splice(layouts.begin(), layouts, it);
        return layouts.front().layout;
    }
    LongLayout made{text, request, makeLongLayout(text, request)};
    made.request.text = nullptr;
    layouts.push_front(std::move(made));
    qsizetype held = 0;
    size_t kept = 0;
    for (auto it = layouts.begin(); it != layouts.end(); ++kept) {
        held += characters(it->text);
        if (kept >= 2 && (kept >= keptLayouts || held > keptCharacters)) {
            it = layouts.erase(it);
        } else {
            ++it;
        }
    }
    return layouts.front().layout;
}

void clearLongTextLayouts() {
    longLayouts().clear();
}

long shapedLongTextLines() {
    return shapedLines;
}

TextExtent extentByAdvances(const AttributedText& text, const Font& font, double width) {
    TextExtent extent;
    breakByAdvances(text, font, width, [&extent](int, double inked) {
        ++extent.lines;
        extent.width = std::max(extent.width, inked);
    });
    return extent;
}

}  // namespace island::ui
