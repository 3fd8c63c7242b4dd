/*
 * Turns Font values into cached QFonts that measure in points, and finds the stretches of UTF-16
 * text to be drawn as emoji. qfont() looks up all of a font's fields in the cache and builds a
 * QFont on a miss, bound to the 72 dpi device from textDevice(). The family names and the cache
 * are shared state held in function statics without a lock, so setFamilies() must not run
 * alongside qfont().
 */
#include "island/ui/font.h"

#include <QPaintDevice>
#include <map>
#include <tuple>

namespace island::ui {
namespace {

// Exists only to be asked for its metrics; with no paint engine, nothing can be painted on it.
class PointDevice final : public QPaintDevice {
  public:
    QPaintEngine* paintEngine() const override { return nullptr; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                // At 72 dots per inch a point is one pixel, so a 13 point font measures 13 pixels.
                return 72;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt reads this metric as a fixed-point number, so the bare scale factor stands
                // for a ratio of 1.
                return int(devicePixelRatioFScale());
            default:
                return 4096;
        }
    }
};

QString& sansFamily() {
    static QString family = QStringLiteral("Inter");
    return family;
}
QString& monoFamily() {
    static QString family = QStringLiteral("DejaVu Sans Mono");
    return family;
}

using FontKey = std::tuple<double, int, int, bool, bool>;
// A std::map keeps its elements in place when others are added, so the references qfont() hands
// out survive later insertions.
std::map<FontKey, QFont>& fontCache() {
    static std::map<FontKey, QFont> cache;
    return cache;
}

}  // namespace

namespace {

constexpr char32_t emojiPresentation = 0xFE0F;
constexpr char32_t keycap = 0x20E3;
constexpr char32_t zeroWidthJoiner = 0x200D;

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}
// What follows a base and belongs to its picture: the presentation selector, a keycap, a skin tone, the
// tags of a subdivision flag.
bool modifiesEmoji(char32_t c) {
    return c == emojiPresentation || c == keycap || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F);
}
// The planes of pictographs, which no text face draws: an emoji there needs no selector.
bool isPictograph(char32_t c) {
    return c >= 0x1F000 && c <= 0x1FAFF;
}

// Needs `at` inside the text. An unpaired surrogate comes back as a single unit, so a scan always
// moves forward.
char32_t codePointAt(QStringView text, qsizetype at, int* size) {
    const QChar first = text[at];
    if (first.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        *size = 2;
        return QChar::surrogateToUcs4(first, text[at + 1]);
    }
    *size = 1;
    return first.unicode();
}

}  // namespace

const QString& emojiFamily() {
    static const QString family = QStringLiteral("Noto Color Emoji");
    return family;
}

std::vector<EmojiStretch> emojiStretches(QStringView text) {
    std::vector<EmojiStretch> stretches;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        int length = 0;
        const char32_t base = codePointAt(text, at, &length);
        qsizetype end = at + length;
        char32_t next = 0;
        int nextLength = 0;
        if (end < size) next = codePointAt(text, end, &nextLength);
        // An ordinary character starts a stretch only through what follows it: "1" before a keycap
        // does, "1" alone does not. A space never does.
        const bool starts = isPictograph(base) || isRegionalIndicator(base) ||
                            (nextLength > 0 && modifiesEmoji(next) && !QChar::isSpace(base));
        if (!starts) {
            at = end;
            continue;
        }
        // Two regional indicators make one flag.
        if (isRegionalIndicator(base) && nextLength > 0 && isRegionalIndicator(next)) end += nextLength;
        while (end < size) {
            const char32_t c = codePointAt(text, end, &length);
            if (modifiesEmoji(c)) {
                end += length;
            } else if (c == zeroWidthJoiner && end + length < size) {
                int joinedLength = 0;
                // Whatever follows a joiner is taken in, and the loop then collects its modifiers
                // too. Heart, selector, joiner and fire make 1 + 1 + 1 + 2 = 5 units. A joiner
                // that ends the text stays out.
                codePointAt(text, end + length, &joinedLength);
                end += length + joinedLength;
            } else {
                break;
            }
        }
        stretches.push_back({int(at), int(end - at)});
        at = end;
    }
    return stretches;
}

QStringList withFallbacks(const QString& family) {
    // Emoji come from the colour face: left to fontconfig, they would take DejaVu's monochrome outlines.
    // Other scripts (CJK, Thai, Devanagari...) fall back through fontconfig to the Noto faces.
    return {family, emojiFamily()};
}

QPaintDevice* textDevice() {
    static PointDevice device;
    return &device;
}

const QString& monospacedFamily() {
    return monoFamily();
}

QFont::Weight qtWeight(Font::Weight weight) {
    switch (weight) {
        case Font::Weight::ultraLight:
            return QFont::ExtraLight;
        case Font::Weight::thin:
            return QFont::Thin;
        case Font::Weight::light:
            return QFont::Light;
        case Font::Weight::regular:
            return QFont::Normal;
        case Font::Weight::medium:
            return QFont::Medium;
        case Font::Weight::semibold:
            return QFont::DemiBold;
        case Font::Weight::bold:
            return QFont::Bold;
        case Font::Weight::heavy:
            return QFont::ExtraBold;
        case Font::Weight::black:
            return QFont::Black;
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn about a missing weight.
    return QFont::Normal;
}

const QFont& Font::qfont() const {
    FontKey key{size_, int(weight_), int(design_), italic_, monospacedDigits_};
    auto& cache = fontCache();
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    // Monospaced digits keep the face: the text layout puts its digits on one pitch.
    QFont font;
    font.setFamilies(withFallbacks(design_ == Design::monospaced ? monoFamily() : sansFamily()));
    // Qt refuses point sizes of zero or less, so such a size becomes a tiny one.
    font.setPointSizeF(size_ > 0 ? size_ : 0.01);
    font.setWeight(qtWeight(weight_));
    font.setItalic(italic_);
    // Hinting would fit glyphs to the pixel grid and make their widths depend on the device scale.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return cache.emplace(key, QFont(font, textDevice())).first->second;
}

void Font::setFamilies(const QString& sans, const QString& mono) {
    sansFamily() = sans;
    monoFamily() = mono;
    // The cache key holds no family, so old entries would keep the old faces. Clearing also ends
    // every reference qfont() has returned.
    fontCache().clear();
}

}  // namespace island::ui
