#pragma once

#include <QPainterPath>
#include <concepts>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "island/ui/animation.h"
#include "island/ui/color.h"

namespace island::ui {

class View;

enum class Corners { circular, continuous };
enum class Cap { butt, round, square };
enum class Join { miter, round, bevel };

struct StrokeStyle {
    double width = 1;
    Cap cap = Cap::butt;
    Join join = Join::miter;
    double miterLimit = 10;
    std::vector<double> dash{};  // on, off, ... lengths in points
    double dashPhase = 0;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

struct FillStyle {
    bool evenOdd = false;
    bool antialiased = true;
};

// Anything that can outline itself in a rectangle (origin top left, y down).
template <class T>
concept ShapeLike = requires(const T& shape, const QRectF& rect) {
    { shape.path(rect) } -> std::convertible_to<QPainterPath>;
};

// A shape whose outline moves when it changes inside an animation: up to four numbers it is drawn from
// (a corner radius, how far a face has emerged). A shape without them takes a new outline at once.
template <class T>
concept AnimatableShape = ShapeLike<T> && requires(const T& shape, const AnimationVector& data) {
    { shape.animatableData() } -> std::convertible_to<AnimationVector>;
    { shape.withAnimatableData(data) } -> std::convertible_to<T>;
};

// A shape as a value: any ShapeLike, possibly inset. Fill, stroke and strokeBorder turn it into a view.
class Shape {
  public:
    Shape();  // a rectangle
    template <ShapeLike T>
    requires(!std::same_as<std::decay_t<T>, Shape>)
        Shape(T shape)  // NOLINT(google-explicit-constructor): shapes read as shapes
        : impl_(std::make_shared<Model<T>>(std::move(shape))) {}

    QPainterPath path(const QRectF& rect) const;
    // The same shape drawn in a rectangle inset by `amount` on every side.
    Shape inset(double amount) const;
    double insetAmount() const { return inset_; }
    bool isRectangle() const { return impl_->isRectangle() && inset_ == 0; }
    // The rectangle its outline in `rect` may reach: `rect` itself for the shapes that stay inside it (the
    // built-in ones), else `rect` and the outline's bounds (a drop hanging below a pill).
    QRectF reach(const QRectF& rect) const;
    // The numbers an animation moves, when the shape has any; the same shape drawn at other numbers.
    std::optional<AnimationVector> animatableData() const { return impl_->animatableData(); }
    Shape withAnimatableData(const AnimationVector& data) const;
    // Whether both are the same kind of shape, so that one's numbers can move towards the other's.
    bool sameKind(const Shape& other) const { return impl_->type() == other.impl_->type(); }

    View fill(Style style = ForegroundStyle{}, FillStyle options = {}) const;
    View stroke(Style style, StrokeStyle stroke = {}) const;
    View stroke(Style style, double width) const;
    View stroke(double width = 1) const;
    // A stroke kept inside the shape's edge (the shape inset by half the width).
    View strokeBorder(Style style, StrokeStyle stroke = {}) const;
    View strokeBorder(Style style, double width) const;

  private:
    struct Concept {
        virtual ~Concept() = default;
        virtual QPainterPath path(const QRectF& rect) const = 0;
        // The outline in `rect`, kept from the last time it was asked for: a redraw inside a card asks the
        // fill, the clip and the outline's stroke for it, each frame again, and it stays until the card
        // changes size.
        QPainterPath keptPath(const QRectF& rect) const;
        virtual bool isRectangle() const { return false; }
        virtual bool staysInFrame() const { return false; }
        virtual std::optional<AnimationVector> animatableData() const { return std::nullopt; }
        virtual std::shared_ptr<const Concept> withData(const AnimationVector&) const { return nullptr; }
        virtual const std::type_info& type() const = 0;

      private:
        mutable std::mutex keptMutex_;
        mutable std::optional<std::pair<QRectF, QPainterPath>> kept_;
    };
    template <class T>
    struct Model final : Concept {
        explicit Model(T s) : shape(std::move(s)) {}
        QPainterPath path(const QRectF& rect) const override { return shape.path(rect); }
        bool isRectangle() const override {
            if constexpr (requires { T::rectangle; }) return T::rectangle;
            return false;
        }
        bool staysInFrame() const override {
            if constexpr (requires { T::staysInFrame; }) return T::staysInFrame;
            return false;
        }
        std::optional<AnimationVector> animatableData() const override {
            if constexpr (AnimatableShape<T>) return shape.animatableData();
            return std::nullopt;
        }
        std::shared_ptr<const Concept> withData(const AnimationVector& data) const override {
            if constexpr (AnimatableShape<T>)
                return std::make_shared<Model<T>>(shape.withAnimatableData(data));
            return nullptr;
        }
        const std::type_info& type() const override { return typeid(T); }
        T shape;
    };

    std::shared_ptr<const Concept> impl_;
    double inset_ = 0;
};

// Built-in shapes. Each is ShapeLike and draws inside its rectangle (`staysInFrame`: a shape of one's own
// that may reach past it leaves it out); the helpers below let them be filled and stroked directly.
template <class Derived>
struct ShapeMethods {
    Shape inset(double amount) const { return Shape(self()).inset(amount); }
    View fill(Style style = ForegroundStyle{}, FillStyle options = {}) const;
    View stroke(Style style, StrokeStyle stroke = {}) const;
    View stroke(Style style, double width) const;
    View strokeBorder(Style style, StrokeStyle stroke = {}) const;
    View strokeBorder(Style style, double width) const;

  private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

struct Rectangle : ShapeMethods<Rectangle> {
    static constexpr bool staysInFrame = true;
    static constexpr bool rectangle = true;
    QPainterPath path(const QRectF& rect) const;
};

struct RoundedRectangle : ShapeMethods<RoundedRectangle> {
    static constexpr bool staysInFrame = true;
    double radius = 0;
    Corners corners = Corners::circular;
    RoundedRectangle(double r, Corners style = Corners::circular) : radius(r), corners(style) {}
    QPainterPath path(const QRectF& rect) const;
    AnimationVector animatableData() const { return {radius}; }
    RoundedRectangle withAnimatableData(const AnimationVector& data) const { return {data[0], corners}; }
};

// Rounded ends across the shorter side: half circles, or with continuous corners, ends whose curvature
// grows smoothly out of the straight sides.
struct Capsule : ShapeMethods<Capsule> {
    static constexpr bool staysInFrame = true;
    Corners corners = Corners::circular;
    Capsule(Corners style = Corners::circular) : corners(style) {}  // NOLINT(google-explicit-constructor)
    QPainterPath path(const QRectF& rect) const;
};

// A rectangle whose four corners have radii of their own.
struct UnevenRoundedRectangle : ShapeMethods<UnevenRoundedRectangle> {
    static constexpr bool staysInFrame = true;
    double topLeading = 0;
    double bottomLeading = 0;
    double bottomTrailing = 0;
    double topTrailing = 0;
    Corners corners = Corners::circular;
    UnevenRoundedRectangle(double topLeading, double bottomLeading, double bottomTrailing, double topTrailing,
                           Corners style = Corners::circular)
        : topLeading(topLeading),
          bottomLeading(bottomLeading),
          bottomTrailing(bottomTrailing),
          topTrailing(topTrailing),
          corners(style) {}
    QPainterPath path(const QRectF& rect) const;
};

// The largest circle centred in the rectangle.
struct Circle : ShapeMethods<Circle> {
    static constexpr bool staysInFrame = true;
    QPainterPath path(const QRectF& rect) const;
};

struct Ellipse : ShapeMethods<Ellipse> {
    static constexpr bool staysInFrame = true;
    QPainterPath path(const QRectF& rect) const;
};

// A fixed path, drawn as given in the rectangle's coordinates (offset to its origin).
struct PathShape : ShapeMethods<PathShape> {
    QPainterPath shape;
    explicit PathShape(QPainterPath p) : shape(std::move(p)) {}
    QPainterPath path(const QRectF& rect) const { return shape.translated(rect.topLeft()); }
};

// Adds a polyline through `points` to `path`: a move to the first point and lines to the rest. Qt drops a
// line that goes nowhere and strokes nothing for it, but a pen put down and lifted in one place must leave
// a dot: a polyline of two or more points that never leaves its first one becomes a line too short to see,
// so the pen's caps draw it (a round dot as wide as the line with round caps, a square with square ones,
// nothing with flat ones). A polyline of one point adds a move only and draws nothing.
void addPolyline(QPainterPath& path, const std::vector<QPointF>& points);

// A rounded rectangle whose corners blend into the sides with continuous curvature (a squircle-like curve).
void addContinuousRoundedRect(QPainterPath& path, const QRectF& rect, double radius);

}  // namespace island::ui
