#pragma once

#include <QRectF>
#include <QTransform>
#include <optional>
#include <vector>

#include "island/ui/animation.h"
#include "island/ui/geometry.h"

namespace island::ui {

// How a view comes onto the screen and goes off it when it is inserted or removed inside an animation:
// the state it enters from and leaves to (faded out, scaled, moved), animated to and from its plain look.
// A change made without an animation swaps views at once, unless the transition carries its own animation.
class Transition {
  public:
    // No effect: the view appears and leaves at once.
    static Transition identity() { return {}; }
    static Transition opacity() { return Transition({{Kind::opacity}}); }
    // Grows from (shrinks to) `scale` of its size about `anchor`.
    static Transition scale(double scale = 0, UnitPoint anchor = UnitPoint::center) {
        return Transition({{Kind::scale, scale, scale, anchor}});
    }
    static Transition offset(double x, double y) { return Transition({{Kind::offset, x, y}}); }
    // Slides in from (out to) `edge`, by its own width or height.
    enum class Edge { top, leading, bottom, trailing };
    static Transition move(Edge edge) { return Transition({{Kind::move, 0, 0, UnitPoint::center, edge}}); }
    static Transition asymmetric(const Transition& insertion, const Transition& removal);

    // Both effects at once.
    Transition combined(const Transition& other) const;
    // The animation the transition plays with, whatever animation the change came with.
    Transition animation(std::optional<Animation> animation) const;

    // The opacity and transform (root coordinates) of a view with `frame` at `progress` of its way in (on
    // insertion) or still left of its way out (on removal): 1 is its plain look.
    struct Effect {
        double opacity = 1;
        QTransform transform;
    };
    Effect effect(bool removal, double progress, const QRectF& frame) const;
    const std::optional<Animation>& ownAnimation(bool removal) const {
        return removal ? removal_.animation : insertion_.animation;
    }
    bool isIdentity(bool removal) const { return (removal ? removal_ : insertion_).parts.empty(); }

  private:
    enum class Kind { opacity, scale, offset, move };
    struct Part {
        Kind kind;
        double x = 0, y = 0;
        UnitPoint anchor = UnitPoint::center;
        Edge edge = Edge::top;
    };
    struct Side {
        std::vector<Part> parts;
        std::optional<Animation> animation;
    };
    Transition() = default;
    explicit Transition(std::vector<Part> parts)
        : insertion_{parts, std::nullopt}, removal_{parts, std::nullopt} {}
    static Effect apply(const Side& side, double progress, const QRectF& frame);

    Side insertion_;
    Side removal_;
};

}  // namespace island::ui
