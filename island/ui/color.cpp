/*
 * Turns the styles that views name into concrete Qt colours and brushes for the light or dark
 * scheme. Both brush and representative first replace an inherited foreground style with the
 * foreground they are given, or with primary when that too is inherited, and then end in
 * Color::resolve. There the base value comes from the stored components, the scheme's ink or a
 * table of system colours, and the accumulated opacity is applied last. The gradient functions
 * only compute stops, whose colours stay unresolved until a brush is made, so one gradient serves
 * both schemes.
 */
#include "island/ui/color.h"

namespace island::ui {
namespace {

// Filled by position in systemPair, so the light value has to come first.
struct Pair {
    QColor light, dark;
};

QColor rgb(int r, int g, int b) {
    return QColor(r, g, b);
}

// Knows only the system colours. The fixed and hierarchical kinds would get black from the
// default, but resolve handles them before it calls here.
Pair systemPair(Color::Kind kind) {
    switch (kind) {
        case Color::Kind::red:
            return {rgb(255, 59, 48), rgb(255, 69, 58)};
        case Color::Kind::orange:
            return {rgb(255, 149, 0), rgb(255, 159, 10)};
        case Color::Kind::yellow:
            return {rgb(255, 204, 0), rgb(255, 214, 10)};
        case Color::Kind::green:
            return {rgb(52, 199, 89), rgb(48, 209, 88)};
        case Color::Kind::mint:
            return {rgb(0, 199, 190), rgb(99, 230, 226)};
        case Color::Kind::teal:
            return {rgb(48, 176, 199), rgb(64, 200, 224)};
        case Color::Kind::cyan:
            return {rgb(50, 173, 230), rgb(100, 210, 255)};
        case Color::Kind::blue:
            return {rgb(0, 122, 255), rgb(10, 132, 255)};
        case Color::Kind::indigo:
            return {rgb(88, 86, 214), rgb(94, 92, 230)};
        case Color::Kind::purple:
            return {rgb(175, 82, 222), rgb(191, 90, 242)};
        case Color::Kind::pink:
            return {rgb(255, 45, 85), rgb(255, 55, 95)};
        case Color::Kind::brown:
            return {rgb(162, 132, 94), rgb(172, 142, 104)};
        case Color::Kind::gray:
            return {rgb(142, 142, 147), rgb(152, 152, 157)};
        default:
            return {rgb(0, 0, 0), rgb(0, 0, 0)};
    }
}

// Label colours: the scheme's ink at decreasing strength.
double hierarchyAlpha(Color::Kind kind) {
    // The default stands for quaternary, the only other kind resolve passes in.
    switch (kind) {
        case Color::Kind::primary:
            return 1.0;
        case Color::Kind::secondary:
            return 0.55;
        case Color::Kind::tertiary:
            return 0.25;
        default:
            return 0.1;
    }
}

}  // namespace

QColor Color::resolve(ColorScheme scheme) const {
    QColor color;
    switch (kind_) {
        case Kind::rgb:
            color = QColor::fromRgbF(float(rgba_.r), float(rgba_.g), float(rgba_.b), float(rgba_.a));
            break;
        case Kind::primary:
        case Kind::secondary:
        case Kind::tertiary:
        case Kind::quaternary: {
            int ink = scheme == ColorScheme::dark ? 255 : 0;
            color = QColor(ink, ink, ink);
            // This alpha is the style's own strength; the opacity is multiplied in below.
            // Secondary at opacity 0.5 ends at 0.55 * 0.5 = 0.275.
            color.setAlphaF(float(hierarchyAlpha(kind_)));
            break;
        }
        default: {
            Pair pair = systemPair(kind_);
            color = scheme == ColorScheme::dark ? pair.dark : pair.light;
        }
    }
    // Opacity factors are not limited when they are set, so the product is brought back into the 0
    // to 1 range that setAlphaF accepts.
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity_, 0.0, 1.0)));
    return color;
}

LinearGradient LinearGradient::colors(std::vector<Color> colors, UnitPoint start, UnitPoint end) {
    LinearGradient gradient{{}, start, end};
    for (size_t i = 0; i < colors.size(); ++i) {
        // Three colours land at 0, 0.5 and 1. A single colour is put at 0, since the division
        // would otherwise be 0 / 0.
        double location = colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1);
        gradient.stops.push_back({colors[i], location});
    }
    return gradient;
}

LinearGradient LinearGradient::opacity(double factor) const {
    LinearGradient copy = *this;
    for (auto& stop : copy.stops) stop.color = stop.color.opacity(factor);
    return copy;
}

QBrush brush(const Style& style, const QRectF& rect, ColorScheme scheme, const Style& foreground) {
    if (std::holds_alternative<ForegroundStyle>(style)) {
        if (std::holds_alternative<ForegroundStyle>(foreground))
            return QBrush(Color::primary().resolve(scheme));
        // Recurses once at most: foreground is known here not to be ForegroundStyle, so the inner
        // call goes on to the colour or gradient case.
        return brush(foreground, rect, scheme, Color::primary());
    }
    if (auto* color = std::get_if<Color>(&style)) return QBrush(color->resolve(scheme));
    const auto& gradient = std::get<LinearGradient>(style);
    // The end points are computed from rect, so the brush suits that rectangle only and has to be
    // made again when it moves or changes size.
    QLinearGradient linear(gradient.startPoint.in(rect), gradient.endPoint.in(rect));
    // QGradient rejects positions outside 0 to 1, hence the clamp. Stops that clamp to the same
    // position replace one another, and the last one stays.
    for (const auto& stop : gradient.stops)
        linear.setColorAt(std::clamp(stop.location, 0.0, 1.0), stop.color.resolve(scheme));
    return QBrush(linear);
}

QColor representative(const Style& style, ColorScheme scheme, const Style& foreground) {
    if (std::holds_alternative<ForegroundStyle>(style)) {
        if (std::holds_alternative<ForegroundStyle>(foreground)) return Color::primary().resolve(scheme);
        return representative(foreground, scheme, Color::primary());
    }
    if (auto* color = std::get_if<Color>(&style)) return color->resolve(scheme);
    const auto& gradient = std::get<LinearGradient>(style);
    // A gradient without stops has no first colour to give, so it counts as transparent.
    return gradient.stops.empty() ? QColor(Qt::transparent) : gradient.stops.front().color.resolve(scheme);
}

}  // namespace island::ui
