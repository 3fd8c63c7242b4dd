#pragma once

// The outlines the pill shell draws with. `emerge` runs from 0 (a bot's face hidden inside the body) to 1
// (out): the drop hanging below the notch and the bead leaving the pill's leading end both follow it.

#include <QPainterPath>
#include <QRectF>

#include "island/ui/shape.h"

namespace island::views {

// The notch outline (radius 16) with a round drop of radius 20 hanging below its centre on a neck of two
// concave fillets: inside the body at 0, 4 points clear of it at 1, so it reaches 44 points below the
// rectangle.
struct DropNotch : ui::ShapeMethods<DropNotch> {
    static constexpr double radius = 16;
    static constexpr double drop = 20;
    static constexpr double fillet = 14;
    static constexpr double hang = 44;  // how far the drop's circle reaches below the rectangle at 1

    double emerge = 0;

    explicit DropNotch(double emerge) : emerge(emerge) {}
    QPainterPath path(const QRectF& rect) const;
    ui::AnimationVector animatableData() const { return {emerge}; }
    DropNotch withAnimatableData(const ui::AnimationVector& data) const { return DropNotch(data[0]); }
};

// A rounded pill (radius 20, continuous corners) that starts 44 points in from the leading edge, and a bead
// of the pill's half height (at most 20) that leaves its leading cap for the room in front of it, joined to
// it by a bridge while they are close, like two drops parting.
struct FluidPill : ui::ShapeMethods<FluidPill> {
    static constexpr bool staysInFrame = true;
    static constexpr double radius = 20;
    static constexpr double lead = 44;  // the room in front of the body
    static constexpr double spread = 0.55;

    double emerge = 0;

    explicit FluidPill(double emerge) : emerge(emerge) {}
    QPainterPath path(const QRectF& rect) const;
    ui::AnimationVector animatableData() const { return {emerge}; }
    FluidPill withAnimatableData(const ui::AnimationVector& data) const { return FluidPill(data[0]); }
};

// The rim of DropNotch: its outline open along the screen's edge, and along the bottom edge where the neck
// leaves it (what hangs below the rectangle has no rim).
struct DropNotchRim : ui::ShapeMethods<DropNotchRim> {
    double emerge = 0;

    explicit DropNotchRim(double emerge) : emerge(emerge) {}
    QPainterPath path(const QRectF& rect) const;
    ui::AnimationVector animatableData() const { return {emerge}; }
    DropNotchRim withAnimatableData(const ui::AnimationVector& data) const { return DropNotchRim(data[0]); }
};

// Where a pill with a hanging drop takes clicks: its rectangle and the strip under its centre that a drop
// fully out covers.
struct DropHit : ui::ShapeMethods<DropHit> {
    QPainterPath path(const QRectF& rect) const;
};

}  // namespace island::views
