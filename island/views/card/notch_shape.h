#pragma once

#include <QPainterPath>
#include <QRectF>

#include "island/support/clock.h"
#include "island/ui/shape.h"
#include "island/ui/view.h"

namespace island::views {

// The outline of something that hangs from the top edge of the screen: a body with straight sides and
// rounded bottom corners, joined to the top edge by two small concave ears that flare out to the full width.
// The body is 24 points narrower than the rectangle; the ears take the top 12 points. The bottom corners
// are quadratic curves whose control point is the square corner. Nothing is clamped: callers keep `radius`
// within half the body's width and the height less 12.
//
// It has no animatable numbers on purpose: a new radius inside an animation takes effect at once.
struct NotchShape : ui::ShapeMethods<NotchShape> {
    static constexpr double ear = 12;

    double radius = 0;
    // Whether the outline closes along the top edge; an open one strokes no line there.
    bool closed = true;

    NotchShape(double radius, bool closed) : radius(radius), closed(closed) {}
    QPainterPath path(const QRectF& rect) const;
};

// Marks work in progress: while `on`, the view shows at half opacity and a bright band sweeps over it from
// left to right once every `period` seconds (> 0). The band's place follows the wall clock, so shimmers of
// one period move in step and a rebuilt view goes on without a jump. It redraws at most 30 times a second,
// freezes while the island is off screen, and under reduce motion (or when off) the view is left as it is.
ui::View shimmer(ui::View content, bool on, double period);

// Where the band is at `date`: a fraction of the period in [0, 1), counted from 1 January 2001 (UTC).
double shimmerPhase(WallTime date, double period);

// The mask of one moment: half opacity with a full-opacity band centred at unit x = 2 * phase - 0.5.
ui::LinearGradient shimmerMask(double phase);

// What of a mask of `size` changes from `fromPhase` to `toPhase`: the band where it was and where it is; the
// half opacity around it stays. Empty while the band is beyond the view at both.
QRectF shimmerChange(QSizeF size, double fromPhase, double toPhase);

}  // namespace island::views
