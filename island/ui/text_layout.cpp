#include "island/ui/text_layout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <map>
#include <unordered_map>

#include "island/ui/long_text.h"

namespace island::ui {
namespace {

const QChar ellipsis(0x2026);

struct LayoutKey {
    AttributedText text;
    size_t textHash;
    Font font;
    double width;
    int maxLines;
    TruncationMode truncation;
    TextAlignment alignment;
    ColorScheme scheme;

    bool operator==(const LayoutKey& other) const {
        return textHash == other.textHash && width == other.width && maxLines == other.maxLines &&
               truncation == other.truncation && alignment == other.alignment && scheme == other.scheme &&
               font == other.font && text == other.text;
    }
};

struct KeyHash {
    size_t operator()(const LayoutKey& key) const {
        size_t h = key.textHash;
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<double>()(key.width));
        mix(std::hash<double>()(key.font.size()));
        mix(size_t(key.font.weight()) << 8 | size_t(key.font.design()) << 4 | size_t(key.font.isItalic()));
        mix(size_t(key.maxLines) << 8 | size_t(key.truncation) << 4 | size_t(key.alignment) << 2 |
            size_t(key.scheme));
        return h;
    }
};

constexpr size_t cacheLimit = 4096;
constexpr size_t keptAlways = 4;

// What an entry holds, roughly: the key's characters, and the shaped layout's glyphs, positions and
// attributes, about 48 bytes a character of the text drawn.
size_t entryBytes(const LayoutKey& key, const TextLayout& layout) {
    size_t characters = 0;
    for (const auto& run : key.text.runs) characters += size_t(run.text.size());
    return 512 + 2 * characters + 48 * size_t(layout.shown.size());
}

// The most recently used layouts: when full (by count or by `textLayoutCacheBytes`), the ones unused longest go.
class LayoutCache {
  public:
    std::shared_ptr<const TextLayout> find(const LayoutKey& key) {
        auto found = map_.find(key);
        if (found == map_.end()) return nullptr;
        order_.splice(order_.begin(), order_, found->second.used);
        return found->second.layout;
    }
    void insert(LayoutKey key, std::shared_ptr<const TextLayout> layout) {
        const size_t bytes = entryBytes(key, *layout);
        auto [at, inserted] = map_.try_emplace(std::move(key));
        if (!inserted) {
            bytes_ -= at->second.bytes;
            at->second.layout = std::move(layout);
            at->second.bytes = bytes;
            bytes_ += bytes;
            return;
        }
        order_.push_front(&at->first);
        at->second = {std::move(layout), order_.begin(), bytes};
        bytes_ += bytes;
        // The newest few stay, even over the bound: one text is measured at several widths in one pass, and
        // a large one would otherwise push out its own other layouts and be laid out again each time.
        while (map_.size() > keptAlways && (map_.size() > cacheLimit || bytes_ > textLayoutCacheBytes)) {
            auto oldest = map_.find(*order_.back());
            bytes_ -= oldest->second.bytes;
            map_.erase(oldest);
            order_.pop_back();
        }
    }
    void clear() {
        map_.clear();
        order_.clear();
        bytes_ = 0;
    }
    size_t size() const { return map_.size(); }
    size_t bytes() const { return bytes_; }

  private:
    struct Entry {
        std::shared_ptr<const TextLayout> layout;
        std::list<const LayoutKey*>::iterator used;
        size_t bytes = 0;
    };
    std::unordered_map<LayoutKey, Entry, KeyHash> map_;  // node-based: key addresses stay put
    std::list<const LayoutKey*> order_;                  // most recent first
    size_t bytes_ = 0;
};

LayoutCache& cache() {
    static LayoutCache layouts;
    return layouts;
}

// Line feeds become line separators, which QTextLayout breaks at.
QString layoutString(QString text) {
    text.replace(QChar('\n'), QChar::LineSeparator);
    return text;
}

}  // namespace

QTextCharFormat runFormat(const TextRun& run, ColorScheme scheme) {
    QTextCharFormat format;
    if (run.weight) format.setFontWeight(qtWeight(*run.weight));
    if (run.italic) format.setFontItalic(true);
    if (run.monospaced) format.setFontFamilies(withFallbacks(monospacedFamily()));
    if (run.strikethrough) format.setFontStrikeOut(true);
    if (run.underline) format.setFontUnderline(true);
    if (run.color) format.setForeground(run.color->resolve(scheme));
    return format;
}

QList<QTextLayout::FormatRange> textFormats(const AttributedText& text, const Font& base,
                                            ColorScheme scheme) {
    QList<QTextLayout::FormatRange> ranges;
    int start = 0;
    for (const auto& run : text.runs) {
        int length = int(run.text.size());
        bool styled =
            run.weight || run.italic || run.monospaced || run.strikethrough || run.underline || run.color;
        if (styled && length > 0) {
            QTextCharFormat format = runFormat(run, scheme);
            if (run.monospaced) format.setFontPointSize(base.size());
            ranges.push_back({start, length, format});
        }
        start += length;
    }
    return ranges;
}

namespace {

struct Lines {
    int count = 0;
    double width = 0;
    double height = 0;
    double firstBaseline = 0;
    double lastBaseline = 0;
    int lastLineStart = 0;  // where the line at the limit starts
    bool overflowed = false;
    int overflowStart = 0;  // where the first line past the limit starts
};

// Wraps `layout` at `width`, creating at most `maxLines` lines (0: all).
Lines wrap(QTextLayout& layout, double width, int maxLines) {
    QTextOption option;
    option.setWrapMode(std::isinf(width) ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    Lines lines;
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        if (maxLines > 0 && lines.count == maxLines) {
            lines.overflowed = true;
            lines.overflowStart = line.textStart();
            // A line made only to learn there is more text; drop it by giving it no room.
            line.setLineWidth(0);
            line.setPosition({0, -1e6});
            break;
        }
        line.setLeadingIncluded(true);
        line.setLineWidth(std::isinf(width) ? 1e7 : width);
        line.setPosition({0, y});
        if (lines.count == 0) lines.firstBaseline = y + line.ascent();
        lines.lastBaseline = y + line.ascent();
        lines.lastLineStart = line.textStart();
        y += line.height();
        lines.width = std::max(lines.width, line.naturalTextWidth());
        ++lines.count;
    }
    layout.endLayout();
    lines.height = y;
    return lines;
}

// The advances of the digits 0-9 in `font` as the layout sets them, kerning off.
std::array<double, 10> digitAdvances(const QFont& font) {
    using Key = std::tuple<double, int, bool, QString>;
    static std::map<Key, std::array<double, 10>> known;
    Key key{font.pointSizeF(), font.weight(), font.italic(), font.family()};
    if (auto found = known.find(key); found != known.end()) return found->second;
    QFont plain = font;
    plain.setKerning(false);
    QTextLayout layout(QStringLiteral("0123456789"), plain, textDevice());
    QTextOption option;
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    std::array<double, 10> advances{};
    for (int d = 0; d < 10; ++d) advances[size_t(d)] = line.cursorToX(d + 1) - line.cursorToX(d);
    return known.emplace(key, advances).first->second;
}

// Qt 6.4 cannot switch on a face's tabular figures, and the system face's digits are proportional ("1" is
// narrow). Each digit gets letter spacing that makes its advance the widest digit's, so every digit sits on
// one pitch and counters do not jitter. Monospaced runs already do.
void addDigitPitch(const QString& text, const Font& base, QList<QTextLayout::FormatRange>& ranges) {
    QList<QTextLayout::FormatRange> pitched;
    for (int i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') continue;
        QFont font = base.qfont();
        bool monospaced = false;
        for (const auto& range : ranges) {
            if (i < range.start || i >= range.start + range.length) continue;
            if (range.format.hasProperty(QTextFormat::FontFamilies)) monospaced = true;
            if (range.format.hasProperty(QTextFormat::FontWeight))
                font.setWeight(QFont::Weight(range.format.fontWeight()));
            if (range.format.hasProperty(QTextFormat::FontItalic)) font.setItalic(range.format.fontItalic());
        }
        if (monospaced) continue;
        std::array<double, 10> advances = digitAdvances(font);
        double pitch = *std::max_element(advances.begin(), advances.end());
        QTextCharFormat format;
        format.setFontKerning(false);
        // Percentage spacing scales the glyph's advance; absolute spacing is lost on a font bound to a
        // paint device.
        format.setFontLetterSpacingType(QFont::PercentageSpacing);
        format.setFontLetterSpacing(100 * pitch / advances[size_t(c - u'0')]);
        pitched.push_back({i, 1, format});
    }
    ranges += pitched;
}

// Emoji sequences take the colour face whole (after the runs' own faces, so a code run's emoji too). The
// face has no U+FE0F, and Qt gives a character its face lacks to another face, which splits the sequence
// into runs shaped apart ("1" beside an empty keycap); a joiner, which it has and which is as invisible,
// stands in for it in what is shaped.
void addEmojiFace(QString& shaped, QList<QTextLayout::FormatRange>& ranges) {
    for (const EmojiStretch& stretch : emojiStretches(shaped)) {
        for (int i = stretch.start; i < stretch.start + stretch.length; ++i) {
            if (shaped[i] == QChar(0xFE0F)) shaped[i] = QChar(0x200D);
        }
        QTextCharFormat format;
        format.setFontFamilies(QStringList{emojiFamily()});
        ranges.push_back({stretch.start, stretch.length, format});
    }
}

}  // namespace

std::unique_ptr<QTextLayout> shapedLayout(const QString& text, const TextRequest& request,
                                          QList<QTextLayout::FormatRange> ranges) {
    QString shaped = layoutString(text);
    if (request.font.hasMonospacedDigits() && request.font.design() != Font::Design::monospaced)
        addDigitPitch(text, request.font, ranges);
    addEmojiFace(shaped, ranges);
    auto layout = std::make_unique<QTextLayout>(shaped, request.font.qfont(), textDevice());
    if (!ranges.isEmpty()) layout->setFormats(ranges);
    layout->setCacheEnabled(true);
    return layout;
}

QList<QTextLayout::FormatRange> clipFormats(const QList<QTextLayout::FormatRange>& ranges, int from,
                                            int length) {
    QList<QTextLayout::FormatRange> kept;
    for (auto range : ranges) {
        int start = std::max(range.start, from);
        int end = std::min(range.start + range.length, from + length);
        if (end <= start) continue;
        range.start = start - from;
        range.length = end - start;
        kept.push_back(range);
    }
    return kept;
}

namespace {

std::unique_ptr<QTextLayout> makeLayout(const QString& text, const TextRequest& request,
                                        QList<QTextLayout::FormatRange> ranges) {
    return shapedLayout(text, request, std::move(ranges));
}

// Cuts the formats at `length` and gives the appended ellipsis the style of the last run.
QList<QTextLayout::FormatRange> cutFormats(QList<QTextLayout::FormatRange> ranges, int length) {
    QList<QTextLayout::FormatRange> kept;
    for (auto range : ranges) {
        if (range.start >= length) continue;
        range.length = std::min(range.length, length - range.start);
        if (range.start + range.length == length) range.length += 1;  // the ellipsis
        kept.push_back(range);
    }
    return kept;
}

// A length that does not end between the halves of a surrogate pair.
qsizetype wholeCharacters(const QString& text, qsizetype length) {
    if (length > 0 && length < text.size() && text[length - 1].isHighSurrogate()) ++length;
    return std::min(length, text.size());
}

struct Wrapped {
    std::unique_ptr<QTextLayout> layout;
    Lines lines;
    bool whole = true;  // the layout holds the whole text
};

// Wraps a text under a line limit without laying out more of it than the lines can show. A prefix whose
// lines run past the limit breaks the lines above it where the whole text would (what follows a line's
// end never moves its break), so megabytes of agent text cost what a few lines do. The first look takes
// about twice what the lines hold on average; a prefix that still fits is taken four times longer.
Wrapped wrapLimited(const QString& text, const TextRequest& request,
                    const QList<QTextLayout::FormatRange>& ranges) {
    Wrapped result;
    const bool bounded = request.maxLines > 0 && request.width > 0 && !std::isinf(request.width);
    if (!bounded) {
        result.layout = makeLayout(text, request, ranges);
        result.lines = wrap(*result.layout, request.width, request.maxLines);
        return result;
    }
    QFontMetricsF metrics(request.font.qfont(), textDevice());
    const double perLine = request.width / std::max(1.0, metrics.averageCharWidth()) + 1;
    double look = 2 * (request.maxLines + 1) * perLine + 64;
    for (;;) {
        const qsizetype length = wholeCharacters(text, qsizetype(std::min(look, double(text.size()))));
        result.whole = length == text.size();
        if (result.whole) {
            result.layout = makeLayout(text, request, ranges);
        } else {
            result.layout = makeLayout(text.left(length), request, clipFormats(ranges, 0, int(length)));
        }
        result.lines = wrap(*result.layout, request.width, request.maxLines);
        // The line past the limit must start well inside the prefix, so the break before it saw the text
        // around it.
        if (result.whole || (result.lines.overflowed && result.lines.overflowStart + 16 < length))
            return result;
        look *= 4;
    }
}

// Head and middle elision keep what fits of the text's ends: only as much of each end as is wider than
// the line is measured.
QString elisionSource(const QString& flat, const QFontMetricsF& metrics, double width, bool keepsStart) {
    for (qsizetype take = 256;; take *= 4) {
        if (2 * take >= flat.size()) return flat;
        const qsizetype startLength = wholeCharacters(flat, take);
        qsizetype endLength = take;
        if (flat[flat.size() - endLength].isLowSurrogate()) ++endLength;
        QString start = keepsStart ? flat.left(startLength) : QString();
        QString end = flat.right(endLength);
        if ((!keepsStart || metrics.horizontalAdvance(start) > width) &&
            metrics.horizontalAdvance(end) > width)
            return start + end;
    }
}

const QChar rightToLeftMark(0x200F);
const QChar popDirectionalFormatting(0x202C);

// How many embeddings and overrides (LRE, RLE, LRO, RLO) are open at the end of `text` in its innermost
// isolate. An ellipsis after a cut inside an override would be overridden with it, and drawn where the
// override runs to (mid-line, beside the start) rather than where the line ends.
int openEmbeddings(const QString& text) {
    std::vector<bool> open;  // true: an isolate; false: an embedding or override
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x202A && u <= 0x202E && u != 0x202C) {
            open.push_back(false);
        } else if (u == 0x202C) {
            if (!open.empty() && !open.back()) open.pop_back();
        } else if (u >= 0x2066 && u <= 0x2068) {
            open.push_back(true);
        } else if (u == 0x2069 && std::find(open.begin(), open.end(), true) != open.end()) {
            while (!open.back()) open.pop_back();
            open.pop_back();
        }
    }
    int count = 0;
    for (auto it = open.rbegin(); it != open.rend() && !*it; ++it) ++count;
    return count;
}

// Whether the text before `end` ends in right-to-left letters: an ellipsis after them, followed by a
// right-to-left mark, then reads as their end (at their left) rather than sitting beside the line's start.
bool endsRightToLeft(const QString& text, int end) {
    for (int i = end - 1; i >= std::max(0, end - 64); --i) {
        const QChar::Direction direction = text[i].direction();
        if (direction == QChar::DirL) return false;
        if (direction == QChar::DirR || direction == QChar::DirAL) return true;
    }
    return false;
}

// Keeps the lines above the last one and cuts the last one where an ellipsis still fits. Only what one line
// can hold after the kept lines is measured: an unwrapped line of it, cut at the room left beside the
// ellipsis, then checked by laying the result out (a cut that kerning or the lines above push over steps
// back a character).
struct Cut {
    QString shown;
    std::unique_ptr<QTextLayout> layout;
    Lines lines;
};
Cut cutTail(const QString& text, int start, int limit, const TextRequest& request,
            const QList<QTextLayout::FormatRange>& ranges) {
    QFontMetricsF metrics(request.font.qfont(), textDevice());
    const double room = request.width - metrics.horizontalAdvance(ellipsis);
    const qsizetype rest = text.size() - start;
    const double perLine = request.width / std::max(1.0, metrics.averageCharWidth()) + 1;
    // The line runs the way the whole text does, which its first strong letter decides; a right-to-left
    // line starts at its right end, so the room is measured leftwards from there.
    const bool rightToLeft = text.isRightToLeft();
    std::unique_ptr<QTextLayout> probe;
    QString piece;
    int cut = 0;
    for (double look = 2 * perLine + 16;; look *= 4) {
        const qsizetype length =
            wholeCharacters(text, start + qsizetype(std::min(look, double(rest)))) - start;
        piece = text.mid(start, length);
        piece.replace(QChar('\n'), QChar(' '));
        probe = makeLayout(piece, request, clipFormats(ranges, start, int(length)));
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        probe->setTextOption(option);
        probe->beginLayout();
        QTextLine line = probe->createLine();
        line.setLineWidth(1e7);
        probe->endLayout();
        if (line.isValid()) {
            const double from = line.cursorToX(0);
            const double to = rightToLeft ? from - std::max(0.0, room) : from + std::max(0.0, room);
            cut = line.xToCursor(to, QTextLine::CursorBetweenCharacters);
        } else {
            cut = 0;
        }
        if (length == rest || line.naturalTextWidth() > room) break;
    }
    const QString above = text.left(start);
    // Lays out the kept lines, the piece's first `n` characters and an ellipsis; keeps it when it fits.
    auto tryCut = [&](int n, Cut& into) {
        QString candidate = above + piece.left(n);
        while (candidate.size() > start && candidate.back().isSpace()) candidate.chop(1);
        // The server's overrides end before the ellipsis, which belongs to the line.
        candidate += QString(openEmbeddings(candidate), popDirectionalFormatting);
        const int kept = int(candidate.size());
        candidate += ellipsis;
        if (endsRightToLeft(candidate, kept)) candidate += rightToLeftMark;
        auto trial = makeLayout(candidate, request, cutFormats(ranges, kept));
        Lines lines = wrap(*trial, request.width, 0);
        if (lines.count > limit || lines.width > request.width + 0.01) return false;
        into.shown = std::move(candidate);
        into.layout = std::move(trial);
        into.lines = lines;
        return true;
    };
    Cut result;
    // The probe's cut, or a character or two before it where kerning or the lines above push it over.
    int fits = 0;
    int fails = int(piece.size()) + 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (tryCut(cut, result)) {
            fits = cut;
            break;
        }
        fails = cut;
        if (cut == 0) break;
        cut = probe->previousCursorPosition(cut);
    }
    // Where a line's runs turn (a right-to-left title isolated in a left-to-right line, a Latin file name
    // in an Arabic one), a start is not one stretch of the line, so the probe's cut can be far off: a cut
    // that failed, or a last line with room to spare for a few more characters, looks for the longest
    // start that fits.
    const bool roomLeft =
        result.layout &&
        request.width - result.layout->lineAt(result.layout->lineCount() - 1).naturalTextWidth() >
            3 * metrics.averageCharWidth();
    if (!result.layout || roomLeft) {
        for (;;) {
            int mid = std::min(fits + (fails - fits) / 2, int(piece.size()));
            while (mid > fits && !probe->isValidCursorPosition(mid)) --mid;
            if (mid <= fits) {
                mid = probe->nextCursorPosition(fits);
                if (mid <= fits || mid >= fails) break;
            }
            Cut longer;
            if (tryCut(mid, longer)) {
                result = std::move(longer);
                fits = mid;
            } else {
                fails = mid;
            }
        }
    }
    if (result.layout) return result;
    result.shown = above + ellipsis;
    result.layout = makeLayout(result.shown, request, cutFormats(ranges, int(result.shown.size()) - 1));
    result.lines = wrap(*result.layout, request.width, 0);
    return result;
}

}  // namespace

QString AttributedText::string() const {
    if (runs.size() == 1) return runs.front().text;
    QString all;
    for (const auto& run : runs) all += run.text;
    return all;
}

bool AttributedText::isPlain() const {
    for (const auto& run : runs) {
        if (run.weight || run.italic || run.monospaced || run.strikethrough || run.underline || run.color)
            return false;
    }
    return true;
}

size_t hashText(const AttributedText& text) {
    size_t h = 1469598103934665603ULL;
    for (const auto& run : text.runs) {
        h = h * 1099511628211ULL ^ qHash(run.text);
        h = h * 1099511628211ULL ^
            (size_t(run.weight.value_or(Font::Weight::regular)) << 6 | size_t(run.italic) << 1 |
             size_t(run.monospaced) << 2 | size_t(run.strikethrough) << 3 | size_t(run.underline) << 4 |
             size_t(run.color.has_value()) << 5);
    }
    return h;
}

void TextLayout::draw(QPainter& painter, QPointF origin) const {
    if (layout) layout->draw(&painter, origin);
    if (pages) pages->draw(painter, origin);
}

QRectF TextLayout::inkBounds() const {
    if (ink_) return *ink_;
    QRectF ink;
    // A long text is not shaped to measure its ink: its lines and a quarter line around them hold it.
    if (pages) {
        const double margin = pages->pitch() / 4;
        ink = QRectF(QPointF(0, 0), size).adjusted(-margin, -margin, margin, margin);
    }
    if (layout) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            ink |= line.naturalTextRect();
            for (const QGlyphRun& run : line.glyphRuns()) {
                const QRawFont font = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g)
                    ink |= font.boundingRect(glyphs[g]).translated(positions[g]);
            }
        }
    }
    ink_ = ink;
    return ink;
}

std::shared_ptr<const TextLayout> layoutText(const TextRequest& request) {
    LayoutKey key{*request.text,    request.textHash,   request.font,      request.width,
                  request.maxLines, request.truncation, request.alignment, request.scheme};
    auto& layouts = cache();
    if (auto found = layouts.find(key)) return found;

    auto result = std::make_shared<TextLayout>();
    QString text = request.text->string();
    auto ranges = textFormats(*request.text, request.font, request.scheme);
    Wrapped wrapped = wrapLimited(text, request, ranges);
    std::unique_ptr<QTextLayout> layout = std::move(wrapped.layout);
    Lines lines = wrapped.lines;
    // One line too wide for an unwrapped width, or more lines than allowed: truncate.
    bool needsCut =
        lines.overflowed || (std::isinf(request.width) ? false : lines.width > request.width + 0.01);
    if (request.maxLines == 1 && !std::isinf(request.width) && wrapped.whole) {
        Lines single = wrap(*layout, infinity, 0);
        needsCut = single.count > 1 || single.width > request.width + 0.01;
        if (!needsCut) lines = single;
    }
    if (needsCut && request.width > 0 && !std::isinf(request.width)) {
        result->truncated = true;
        int limit = std::max(
            1, request.maxLines > 0 ? std::min(request.maxLines, std::max(lines.count, 1)) : lines.count);
        if (limit == 1 && request.truncation != TruncationMode::tail) {
            QString flat = text;
            flat.replace(QChar('\n'), QChar(' '));
            QFontMetricsF metrics(request.font.qfont(), textDevice());
            const bool head = request.truncation == TruncationMode::head;
            QString shown = metrics.elidedText(elisionSource(flat, metrics, request.width, !head),
                                               head ? Qt::ElideLeft : Qt::ElideMiddle, request.width);
            layout = makeLayout(shown, request, {});
            lines = wrap(*layout, request.width, 0);
            result->shown = shown;
        } else {
            Cut cut = cutTail(text, lines.lastLineStart, limit, request, ranges);
            layout = std::move(cut.layout);
            lines = cut.lines;
            result->shown = std::move(cut.shown);
        }
    } else {
        result->shown = text;
    }

    double width = std::ceil(lines.width - 0.001);
    if (!std::isinf(request.width)) width = std::min(width, std::max(request.width, 0.0));
    // Alignment of lines within the text's own width.
    if (request.alignment != TextAlignment::leading) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            double room = width - line.naturalTextWidth();
            line.setPosition(
                {request.alignment == TextAlignment::center ? room / 2 : room, line.position().y()});
        }
    }
    result->size = QSizeF(width, std::ceil(lines.height - 0.001));
    result->firstBaseline = lines.firstBaseline;
    result->lastBaseline = lines.lastBaseline;
    result->layout = std::move(layout);

    std::shared_ptr<const TextLayout> shared = result;
    layouts.insert(std::move(key), shared);
    return shared;
}

void clearTextLayouts() {
    cache().clear();
    clearLongTextLayouts();
}

size_t cachedTextLayouts() {
    return cache().size();
}

size_t cachedTextLayoutBytes() {
    return cache().bytes();
}

}  // namespace island::ui
