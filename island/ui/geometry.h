/*
 * Provides the small value types and arithmetic for layout: proposals, axes, edge sets, insets,
 * alignments and unit points. A Proposal carries what a parent offers; aligned() turns the
 * parent's bounds and a child's size into the child's top left corner. Leading means left and y
 * grows downwards throughout, with no mirroring for right-to-left text. along() and makeSize() let
 * code written for one axis serve both.
 */
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <limits>
#include <optional>

namespace island::ui {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

enum class Axis { horizontal, vertical };

// What a parent offers a child along each axis. An absent value asks for the child's ideal size, zero for its
// smallest and infinity for its largest.
struct Proposal {
    // Absent and zero are different offers, so test for a value instead of comparing with 0.
    std::optional<double> width{};
    std::optional<double> height{};

    Proposal() = default;
    Proposal(std::optional<double> w, std::optional<double> h) : width(w), height(h) {}
    // Explicit, so that a size does not silently turn into an offer; both axes end up set.
    explicit Proposal(QSizeF size) : width(size.width()), height(size.height()) {}

    static Proposal unspecified() { return {}; }
    static Proposal zero() { return {0.0, 0.0}; }
    static Proposal infinite() { return {infinity, infinity}; }

    std::optional<double> along(Axis axis) const { return axis == Axis::horizontal ? width : height; }
    // The conditional picks the member itself, not a copy, so the assignment changes that axis and
    // leaves the other alone.
    void set(Axis axis, std::optional<double> value) { (axis == Axis::horizontal ? width : height) = value; }
    // The proposal with absent axes replaced by `fallback`.
    QSizeF orElse(QSizeF fallback) const {
        // Only absent axes are replaced; infinity is kept. A proposal of absent × 40 with fallback
        // 10 × 10 gives 10 × 40.
        return {width.value_or(fallback.width()), height.value_or(fallback.height())};
    }
    friend bool operator==(const Proposal&, const Proposal&) = default;
};

inline double along(QSizeF size, Axis axis) {
    return axis == Axis::horizontal ? size.width() : size.height();
}
// The inverse of along(): makeSize(vertical, 30, 10) is 10 wide and 30 high, and along() on the
// vertical axis returns the 30.
inline QSizeF makeSize(Axis major, double alongMajor, double alongMinor) {
    return major == Axis::horizontal ? QSizeF(alongMajor, alongMinor) : QSizeF(alongMinor, alongMajor);
}

// Edge sets, for padding and friends.
enum class Edges : unsigned {
    // Each edge has a bit of its own, so sets combine with | and `horizontal` is 2 | 8 = 10.
    none = 0,
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontal = leading | trailing,
    vertical = top | bottom,
    all = top | leading | bottom | trailing,
};
constexpr Edges operator|(Edges a, Edges b) {
    return Edges(unsigned(a) | unsigned(b));
}
constexpr bool contains(Edges set, Edges edge) {
    // True when the set holds every edge asked for: `horizontal` contains `leading` but not `all`.
    // Any set contains `none`.
    return (unsigned(set) & unsigned(edge)) == unsigned(edge);
}

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    // Edges outside the set get 0. A negative length is kept: on(horizontal, -12) makes
    // horizontal() -24, which widens instead of narrowing.
    static EdgeInsets on(Edges edges, double length) {
        return {contains(edges, Edges::top) ? length : 0, contains(edges, Edges::leading) ? length : 0,
                contains(edges, Edges::bottom) ? length : 0, contains(edges, Edges::trailing) ? length : 0};
    }
    double horizontal() const { return leading + trailing; }
    double vertical() const { return top + bottom; }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

enum class HorizontalAlignment { leading, center, trailing };
// A baseline cannot be found from sizes alone, so aligned() leaves such a child at the top.
enum class VerticalAlignment { top, center, bottom, firstTextBaseline };

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    // Declared here and defined below, since a class is still incomplete inside its own body. The
    // inline definitions allow the header to be included in many sources.
    static const Alignment center, leading, trailing, top, bottom, topLeading, topTrailing, bottomLeading,
        bottomTrailing;
    friend bool operator==(const Alignment&, const Alignment&) = default;
};
inline constexpr Alignment Alignment::center{HorizontalAlignment::center, VerticalAlignment::center};
inline constexpr Alignment Alignment::leading{HorizontalAlignment::leading, VerticalAlignment::center};
inline constexpr Alignment Alignment::trailing{HorizontalAlignment::trailing, VerticalAlignment::center};
inline constexpr Alignment Alignment::top{HorizontalAlignment::center, VerticalAlignment::top};
inline constexpr Alignment Alignment::bottom{HorizontalAlignment::center, VerticalAlignment::bottom};
inline constexpr Alignment Alignment::topLeading{HorizontalAlignment::leading, VerticalAlignment::top};
inline constexpr Alignment Alignment::topTrailing{HorizontalAlignment::trailing, VerticalAlignment::top};
inline constexpr Alignment Alignment::bottomLeading{HorizontalAlignment::leading, VerticalAlignment::bottom};
inline constexpr Alignment Alignment::bottomTrailing{HorizontalAlignment::trailing,
                                                     VerticalAlignment::bottom};

// A point in unit coordinates of a rectangle: (0, 0) top leading, (1, 1) bottom trailing.
struct UnitPoint {
    double x = 0.5;
    double y = 0.5;

    static const UnitPoint center, top, bottom, leading, trailing, topLeading, topTrailing, bottomLeading,
        bottomTrailing;
    // Not clamped: coordinates outside 0 to 1 give points outside the rectangle. For a 100 × 40
    // rectangle at (10, 20), `bottom` is (60, 60).
    QPointF in(const QRectF& rect) const {
        return {rect.left() + x * rect.width(), rect.top() + y * rect.height()};
    }
    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};
inline constexpr UnitPoint UnitPoint::center{0.5, 0.5};
inline constexpr UnitPoint UnitPoint::top{0.5, 0};
inline constexpr UnitPoint UnitPoint::bottom{0.5, 1};
inline constexpr UnitPoint UnitPoint::leading{0, 0.5};
inline constexpr UnitPoint UnitPoint::trailing{1, 0.5};
inline constexpr UnitPoint UnitPoint::topLeading{0, 0};
inline constexpr UnitPoint UnitPoint::topTrailing{1, 0};
inline constexpr UnitPoint UnitPoint::bottomLeading{0, 1};
inline constexpr UnitPoint UnitPoint::bottomTrailing{1, 1};

// Where a child of size `child` sits inside `bounds` under `alignment` (baselines count as top here).
inline QPointF aligned(const QRectF& bounds, QSizeF child, Alignment alignment) {
    // Leading is the starting value, so only the other two alignments add a shift.
    double x = bounds.left();
    // A child wider than the bounds gets a negative shift and spills equally on both sides: 40 in
    // 20 starts 10 to the left.
    if (alignment.horizontal == HorizontalAlignment::center) x += (bounds.width() - child.width()) / 2;
    if (alignment.horizontal == HorizontalAlignment::trailing) x += bounds.width() - child.width();
    double y = bounds.top();
    if (alignment.vertical == VerticalAlignment::center) y += (bounds.height() - child.height()) / 2;
    if (alignment.vertical == VerticalAlignment::bottom) y += bounds.height() - child.height();
    return {x, y};
}

}  // namespace island::ui
