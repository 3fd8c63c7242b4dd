#include "island/ui/long_text.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMetaObject>
#include <QPainter>
#include <QTextOption>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "island/ui/font.h"
#include "island/ui/paint_area.h"

namespace island::ui {

namespace {

long shapedLines = 0;
long brokenCharacters = 0;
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

// The advances of a run's face on the main thread: the text's font with the run's weight, slant and design.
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
    const QFont font = TextPages::faceOf(base, run);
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

}  // namespace

bool isPreparedText(const AttributedText& text) {
    qsizetype count = 0;
    for (const TextRun& run : text.runs) count += run.text.size();
    return count > preparedTextCharacters;
}

bool isLongText(const AttributedText& text) {
    qsizetype characters = 0;
    qsizetype lines = 1;
    for (const TextRun& run : text.runs) {
        characters += run.text.size();
        lines += run.text.count(QChar('\n'));
    }
    return characters > longTextCharacters || lines > longTextLines;
}

QFont TextPages::faceOf(const Font& base, const TextRun& run) {
    QFont font = base.qfont();
    if (run.weight) font.setWeight(qtWeight(*run.weight));
    if (run.italic) font.setItalic(true);
    if (run.monospaced) font.setFamilies(withFallbacks(monospacedFamily()));
    return font;
}

TextPages::Pitch TextPages::pitchOf(const TextRequest& request) {
    // The pitch a line of the text's font takes, as a short text's layout sets it.
    TextRequest sampled = request;
    sampled.text = nullptr;
    auto sample = shapedLayout(QStringLiteral("X"), sampled, {});
    sample->beginLayout();
    QTextLine line = sample->createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(1e7);
    sample->endLayout();
    return {line.height(), line.ascent()};
}

namespace {

template <class AdvancesOfRun>
TextPages::Lines breakWith(const AttributedText& text, double width, AdvancesOfRun advancesOfRun) {
    TextPages::Lines lines;
    std::vector<int>& starts = lines.starts;
    const double limit = std::isinf(width) ? infinity : std::max(width, 1.0);
    starts.push_back(0);
    double x = 0;            // the line's width so far
    double inked = 0;        // ... without its trailing spaces
    int breakAt = -1;        // just after the last space of the line: where it may break
    double beforeBreak = 0;  // the width up to there
    auto endLine = [&](int next) {
        lines.width = std::max(lines.width, inked);
        lines.widths.push_back(float(inked));
        starts.push_back(next);
    };
    int at = 0;
    for (size_t r = 0; r < text.runs.size(); ++r) {
        Advances& advances = advancesOfRun(r);
        const QString& chars = text.runs[r].text;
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
            if (!space && x + advance > limit && at > starts.back()) {
                lines.wrapped = true;
                if (breakAt > starts.back()) {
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
    return lines;
}

}  // namespace

TextPages::Lines TextPages::breakLines(const AttributedText& text, const std::vector<QFont>& faces,
                                       double width) {
    // Measured afresh here: the main thread's advances are its own.
    std::unordered_map<QString, std::unique_ptr<Advances>> known;
    std::vector<Advances*> ofRun;
    ofRun.reserve(faces.size());
    for (const QFont& face : faces) {
        auto& advances = known[face.key()];
        if (!advances) advances = std::make_unique<Advances>(face);
        ofRun.push_back(advances.get());
    }
    return breakWith(text, width, [&](size_t run) -> Advances& { return *ofRun[run]; });
}

namespace {

TextPages::Lines brokenHere(const AttributedText& text, const TextRequest& request) {
    for (const TextRun& run : text.runs) brokenCharacters += run.text.size();
    return breakWith(text, request.width,
                     [&](size_t run) -> Advances& { return advancesFor(request.font, text.runs[run]); });
}

}  // namespace

TextPages::TextPages(const AttributedText& text, const TextRequest& request)
    : TextPages(text.string(), textFormats(text, request.font, request.scheme), request, pitchOf(request),
                brokenHere(text, request)) {}

TextPages::TextPages(QString text, QList<QTextLayout::FormatRange> ranges, const TextRequest& request,
                     Pitch pitch, Lines lines)
    : text_(std::move(text)),
      ranges_(std::move(ranges)),
      request_(request),
      pitch_(pitch.pitch),
      ascent_(pitch.ascent),
      width_(lines.width),
      wrapped_(lines.wrapped),
      starts_(std::move(lines.starts)),
      widths_(std::move(lines.widths)) {
    request_.text = nullptr;
    alignWidth_ = std::isinf(request.width) ? std::ceil(width_) : std::min(std::ceil(width_), request.width);
    paginate();
}

void TextPages::paginate() {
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
// again; the entries share their texts' characters, which are bounded in all beyond the newest two texts.
struct LongLayout {
    AttributedText text;
    TextRequest request;  // its text pointer is not kept
    std::shared_ptr<const TextLayout> layout;
    // While its lines are broken on a worker: the layout stands in, and these hear when they are back.
    std::shared_ptr<std::vector<std::function<void()>>> waiting;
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

// Whether two texts hold the very same characters (one text laid out at two widths).
bool sharesCharacters(const AttributedText& a, const AttributedText& b) {
    if (a.runs.size() != b.runs.size()) return false;
    for (size_t i = 0; i < a.runs.size(); ++i) {
        if (!a.runs[i].text.isSharedWith(b.runs[i].text)) return false;
    }
    return true;
}

bool sameRequest(const LongLayout& entry, const AttributedText& text, const TextRequest& request,
                 bool anyWidth) {
    const TextRequest& r = entry.request;
    return r.textHash == request.textHash && (anyWidth || r.width == request.width) &&
           r.font == request.font && r.alignment == request.alignment && r.scheme == request.scheme &&
           entry.text == text;
}

std::shared_ptr<const TextLayout> layoutOf(std::shared_ptr<const TextPages> pages, const TextRequest& request,
                                           QString shown) {
    auto result = std::make_shared<TextLayout>();
    result->size = QSizeF(pages->width() > 0 ? std::ceil(pages->width() - 0.001) : 0,
                          pages->lineCount() * pages->pitch());
    if (!std::isinf(request.width))
        result->size.setWidth(std::min(result->size.width(), std::max(request.width, 0.0)));
    result->firstBaseline = pages->ascent();
    result->lastBaseline = (pages->lineCount() - 1) * pages->pitch() + pages->ascent();
    result->shown = std::move(shown);
    result->pages = std::move(pages);
    return result;
}

std::shared_ptr<const TextLayout> makeLongLayout(const AttributedText& text, const TextRequest& request) {
    auto pages = std::make_shared<const TextPages>(text, request);
    return layoutOf(std::move(pages), request, text.string());
}

// The text's first characters, standing in while its lines are broken.
AttributedText standIn(const AttributedText& text) {
    AttributedText first;
    qsizetype left = standInCharacters;
    for (const TextRun& run : text.runs) {
        if (left <= 0) break;
        TextRun kept = run;
        // A surrogate pair stays whole.
        qsizetype count = std::min(left, run.text.size());
        if (count < run.text.size() && count > 0 && run.text[count - 1].isHighSurrogate()) --count;
        if (count < run.text.size()) kept.text = run.text.left(count);
        left -= count;
        first.runs.push_back(std::move(kept));
    }
    return first;
}

void keepWithin(std::list<LongLayout>& layouts) {
    qsizetype held = 0;
    std::vector<const AttributedText*> texts;  // the distinct texts kept so far, newest first
    size_t kept = 0;
    for (auto it = layouts.begin(); it != layouts.end(); ++kept) {
        const bool counted = std::any_of(texts.begin(), texts.end(), [&](const AttributedText* text) {
            return sharesCharacters(*text, it->text);
        });
        if (kept >= keptLayouts ||
            (!counted && texts.size() >= 2 && held + characters(it->text) > keptCharacters)) {
            it = layouts.erase(it);
            continue;
        }
        if (!counted) {
            held += characters(it->text);
            texts.push_back(&it->text);
        }
        ++it;
    }
}

// Breaks the entry's lines on a worker; back on the main thread the entry (if still kept) takes them and
// those waiting hear.
void prepareOnWorker(LongLayout& entry) {
    // A face for each run, made once for each style the runs have.
    std::vector<QFont> faces;
    faces.reserve(entry.text.runs.size());
    std::map<std::tuple<std::optional<Font::Weight>, bool, bool>, QFont> styles;
    for (const TextRun& run : entry.text.runs) {
        auto [style, made] = styles.try_emplace({run.weight, run.italic, run.monospaced});
        if (made) style->second = TextPages::faceOf(entry.request.font, run);
        faces.push_back(style->second);
    }
    auto ranges = textFormats(entry.text, entry.request.font, entry.request.scheme);
    const TextPages::Pitch pitch = TextPages::pitchOf(entry.request);
    auto waiting = entry.waiting;
    QThreadPool::globalInstance()->start([text = entry.text, request = entry.request,
                                          faces = std::move(faces), ranges = std::move(ranges), pitch,
                                          waiting]() mutable {
        TextPages::Lines lines = TextPages::breakLines(text, faces, request.width);
        QString all = text.string();
        auto pages =
            std::make_shared<const TextPages>(all, std::move(ranges), request, pitch, std::move(lines));
        auto layout = layoutOf(std::move(pages), request, std::move(all));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [layout = std::move(layout), waiting = std::move(waiting)]() mutable {
                for (LongLayout& entry : longLayouts()) {
                    if (entry.waiting != waiting) continue;
                    entry.layout = std::move(layout);
                    entry.waiting.reset();
                    break;
                }
                for (const auto& ready : *waiting) ready();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

std::shared_ptr<const TextLayout> layoutLongText(const AttributedText& text, const TextRequest& request,
                                                 const std::function<void()>& onReady) {
    auto& layouts = longLayouts();
    for (auto it = layouts.begin(); it != layouts.end(); ++it) {
        if (!sameRequest(*it, text, request, false)) continue;
        layouts.splice(layouts.begin(), layouts, it);
        if (it->waiting && onReady) it->waiting->push_back(onReady);
        return it->layout;
    }
    // A width no line of the text reaches breaks it as no width does: lines no width broke serve.
    for (auto it = layouts.begin(); it != layouts.end(); ++it) {
        if (it->waiting || !sameRequest(*it, text, request, true)) continue;
        const std::shared_ptr<const TextLayout>& unbroken = it->layout;
        if (!unbroken->pages || unbroken->pages->wrapped() ||
            std::ceil(unbroken->pages->width()) > request.width)
            continue;
        LongLayout same{it->text, request, unbroken, nullptr};
        same.request.text = nullptr;
        layouts.push_front(std::move(same));
        keepWithin(layouts);
        return layouts.front().layout;
    }
    const bool prepared = onReady && isPreparedText(text);
    LongLayout made{text, request, makeLongLayout(prepared ? standIn(text) : text, request), nullptr};
    made.request.text = nullptr;
    if (prepared) made.waiting = std::make_shared<std::vector<std::function<void()>>>(1, onReady);
    layouts.push_front(std::move(made));
    if (prepared) prepareOnWorker(layouts.front());
    auto layout = layouts.front().layout;
    keepWithin(layouts);
    return layout;
}

void clearLongTextLayouts() {
    longLayouts().clear();
}

long shapedLongTextLines() {
    return shapedLines;
}

long brokenLongTextCharacters() {
    return brokenCharacters;
}

TextExtent extentByAdvances(const AttributedText& text, const Font& font, double width) {
    const TextPages::Lines lines =
        breakWith(text, width, [&](size_t run) -> Advances& { return advancesFor(font, text.runs[run]); });
    return {int(lines.starts.size()) - 1, lines.width};
}

}  // namespace island::ui
