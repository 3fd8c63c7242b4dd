#pragma once

#include <QFont>
#include <QPaintDevice>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace island::ui {

// A font as views ask for it: the system face at a size in points, a weight and a design. Points are the
// layer's logical pixels; drawing at a device scale multiplies them.
class Font {
  public:
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
    enum class Design { standard, monospaced };

    Font() = default;
    static Font system(double size, Weight weight = Weight::regular, Design design = Design::standard) {
        Font font;
        font.size_ = size;
        font.weight_ = weight;
        font.design_ = design;
        return font;
    }

    // The named text styles, at the desktop's sizes.
    static Font largeTitle() { return system(26); }
    static Font title() { return system(22); }
    static Font title2() { return system(17); }
    static Font title3() { return system(15); }
    static Font headline() { return system(13, Weight::bold); }
    static Font body() { return system(13); }
    static Font callout() { return system(12); }
    static Font subheadline() { return system(11); }
    static Font footnote() { return system(10); }
    static Font caption() { return system(10); }
    static Font caption2() { return system(10); }

    double size() const { return size_; }
    Weight weight() const { return weight_; }
    Design design() const { return design_; }
    bool isItalic() const { return italic_; }
    bool hasMonospacedDigits() const { return monospacedDigits_; }

    Font weight(Weight weight) const {
        return with([&](Font& f) { f.weight_ = weight; });
    }
    Font bold() const { return weight(Weight::bold); }
    Font italic() const {
        return with([](Font& f) { f.italic_ = true; });
    }
    Font monospaced() const {
        return with([](Font& f) { f.design_ = Design::monospaced; });
    }
    // Digits of equal width, so counters do not jitter.
    Font monospacedDigit() const {
        return with([](Font& f) { f.monospacedDigits_ = true; });
    }

    // The Qt font at exactly size() pixels, for use with textDevice(). Cached per distinct font.
    const QFont& qfont() const;

    // The faces behind the system and monospaced designs. The defaults are Inter, whose nine weights each
    // have a face of their own (semibold is not bold), and DejaVu Sans Mono; both ship as Debian packages,
    // so metrics are the same on every machine.
    static void setFamilies(const QString& sans, const QString& mono);

    friend bool operator==(const Font&, const Font&) = default;

  private:
    template <class F>
    Font with(F change) const {
        Font copy = *this;
        change(copy);
        return copy;
    }

    double size_ = 13;
    Weight weight_ = Weight::regular;
    Design design_ = Design::standard;
    bool italic_ = false;
    bool monospacedDigits_ = false;
};

QFont::Weight qtWeight(Font::Weight weight);
const QString& monospacedFamily();
// A face's family and the faces that draw what it has no glyphs for, in the order they are tried.
QStringList withFallbacks(const QString& family);

// The colour emoji face.
const QString& emojiFamily();
// Where `text` holds emoji drawn as pictures (UTF-16 offsets, in order): a character followed by U+FE0F, a
// keycap, a flag, a skin tone, sequences joined by U+200D. Each stretch takes the colour face whole, so it
// shapes as one cluster; left to the face list, the characters of one sequence would go to different
// faces (a heart and a digit to the text face) and never join.
struct EmojiStretch {
    int start = 0;
    int length = 0;
    friend bool operator==(const EmojiStretch&, const EmojiStretch&) = default;
};
std::vector<EmojiStretch> emojiStretches(QStringView text);

// A paint device of 72 dots per inch: fonts and text layouts made for it measure in points, whatever device
// they are later drawn on.
QPaintDevice* textDevice();

}  // namespace island::ui
