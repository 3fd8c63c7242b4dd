#include "island/ui/font.h"

#include <QPaintDevice>
#include <map>
#include <tuple>

namespace island::ui {
namespace {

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
                return 72;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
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
std::map<FontKey, QFont>& fontCache() {
    static std::map<FontKey, QFont> cache;
    return cache;
}

}  // namespace

QStringList withFallbacks(const QString& family) {
    // Emoji come from the colour face: left to fontconfig, they would take DejaVu's monochrome outlines.
    // Other scripts (CJK, Thai, Devanagari...) fall back through fontconfig to the Noto faces.
    return {family, QStringLiteral("Noto Color Emoji")};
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
    font.setPointSizeF(size_ > 0 ? size_ : 0.01);
    font.setWeight(qtWeight(weight_));
    font.setItalic(italic_);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return cache.emplace(key, QFont(font, textDevice())).first->second;
}

void Font::setFamilies(const QString& sans, const QString& mono) {
    sansFamily() = sans;
    monoFamily() = mono;
    fontCache().clear();
}

}  // namespace island::ui
