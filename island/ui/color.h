#pragma once

#include <QColor>
#include <QLinearGradient>
#include <variant>
#include <vector>

#include "island/ui/geometry.h"

namespace island::ui {

enum class ColorScheme { light, dark };

// A colour as views name it: a fixed sRGB value, a system colour whose value follows the colour scheme, or
// one of the hierarchical text styles (primary, secondary...). Opacity multiplies the colour's own alpha.
class Color {
  public:
    enum class Kind {
        rgb,
        red,
        orange,
        yellow,
        green,
        mint,
        teal,
        cyan,
        blue,
        indigo,
        purple,
        pink,
        brown,
        gray,
        primary,
        secondary,
        tertiary,
        quaternary
    };

    Color() : Color(0, 0, 0, 0) {}
    Color(double red, double green, double blue, double alpha = 1)
        : kind_(Kind::rgb), rgba_{red, green, blue, alpha} {}
    explicit Color(const QColor& color)
        : Color(color.redF(), color.greenF(), color.blueF(), color.alphaF()) {}
    static Color white(double white, double alpha = 1) { return {white, white, white, alpha}; }
    static Color rgb8(int red, int green, int blue, double alpha = 1) {
        return {red / 255.0, green / 255.0, blue / 255.0, alpha};
    }

    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0}; }
    static Color white() { return {1, 1, 1}; }
    static Color red() { return Color(Kind::red); }
    static Color orange() { return Color(Kind::orange); }
    static Color yellow() { return Color(Kind::yellow); }
    static Color green() { return Color(Kind::green); }
    static Color mint() { return Color(Kind::mint); }
    static Color teal() { return Color(Kind::teal); }
    static Color cyan() { return Color(Kind::cyan); }
    static Color blue() { return Color(Kind::blue); }
    static Color indigo() { return Color(Kind::indigo); }
    static Color purple() { return Color(Kind::purple); }
    static Color pink() { return Color(Kind::pink); }
    static Color brown() { return Color(Kind::brown); }
    static Color gray() { return Color(Kind::gray); }
    static Color primary() { return Color(Kind::primary); }
    static Color secondary() { return Color(Kind::secondary); }
    static Color tertiary() { return Color(Kind::tertiary); }
    static Color quaternary() { return Color(Kind::quaternary); }

    Color opacity(double factor) const {
        Color copy = *this;
        copy.opacity_ *= factor;
        return copy;
    }
    Kind kind() const { return kind_; }
    // The concrete colour in `scheme`, opacity included.
    QColor resolve(ColorScheme scheme) const;

    friend bool operator==(const Color&, const Color&) = default;

  private:
    explicit Color(Kind kind) : kind_(kind), rgba_{0, 0, 0, 1} {}

    Kind kind_;
    struct Rgba {
        double r, g, b, a;
        friend bool operator==(const Rgba&, const Rgba&) = default;
    } rgba_;
    double opacity_ = 1;
};

struct GradientStop {
    Color color;
    double location = 0;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// A linear gradient between two unit points of the rectangle it fills.
struct LinearGradient {
    std::vector<GradientStop> stops{};
    UnitPoint startPoint = UnitPoint::top;
    UnitPoint endPoint = UnitPoint::bottom;

    // Colours spread evenly from start to end.
    static LinearGradient colors(std::vector<Color> colors, UnitPoint start, UnitPoint end);
    LinearGradient opacity(double factor) const;
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// What fills a shape or colours text: a colour, a gradient, or the inherited foreground style.
struct ForegroundStyle {
    friend bool operator==(const ForegroundStyle&, const ForegroundStyle&) = default;
};
using Style = std::variant<Color, LinearGradient, ForegroundStyle>;

// The brush for `style` over `rect` (gradients span the rectangle). `foreground` stands in for
// ForegroundStyle.
QBrush brush(const Style& style, const QRectF& rect, ColorScheme scheme, const Style& foreground);
// A representative colour for inspection: the colour itself, or a gradient's first stop.
QColor representative(const Style& style, ColorScheme scheme, const Style& foreground);

}  // namespace island::ui
