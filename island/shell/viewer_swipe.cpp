/*
 * Turns Qt wheel events into phased or unphased Scroll values and decides, for each one, whether
 * to swallow it and whether the image viewer steps. ViewerSwipe carries the distance so far in
 * swiped_ and the once-per-gesture latch in stepped_ from call to call, so events must arrive in
 * order. Outside the viewer scroll() returns early and touches neither field.
 */
#include "island/shell/viewer_swipe.h"

#include <QWheelEvent>
#include <cmath>

namespace island {

Scroll scrollFrom(const QWheelEvent& event) {
    return scrollFrom(event.phase(), event.pixelDelta(), event.angleDelta(), event.inverted());
}

Scroll scrollFrom(Qt::ScrollPhase phase, QPointF pixelDelta, QPoint angleDelta, bool inverted) {
    Scroll scroll;
    scroll.inverted = inverted;
    switch (phase) {
        case Qt::ScrollBegin:
            scroll.phase = Scroll::Phase::began;
            break;
        case Qt::ScrollUpdate:
            scroll.phase = Scroll::Phase::changed;
            break;
        case Qt::ScrollEnd:
        // Momentum counts as the end, so the coasting after the fingers lift adds no distance.
        case Qt::ScrollMomentum:
            scroll.phase = Scroll::Phase::ended;
            break;
        case Qt::NoScrollPhase:
            scroll.phase = Scroll::Phase::none;
            break;
    }
    // An unphased event uses its angle even if it carries pixels, because the wheel branch of
    // scroll() scales eighths of a degree.
    if (scroll.phase != Scroll::Phase::none && !pixelDelta.isNull()) {
        scroll.dx = pixelDelta.x();
        scroll.dy = pixelDelta.y();
    } else {
        scroll.dx = angleDelta.x();
        scroll.dy = angleDelta.y();
    }
    return scroll;
}

ViewerSwipe::Result ViewerSwipe::scroll(const Scroll& scroll, bool viewing, bool sidewaysScrollable) {
    const bool sideways = std::abs(scroll.dx) > std::abs(scroll.dy);
    if (!viewing) return {sideways && !sidewaysScrollable, std::nullopt};

    // The viewer takes every scroll.
    Result result{true, std::nullopt};
    double delta = scroll.inverted ? scroll.dx : -scroll.dx;
    switch (scroll.phase) {
        case Scroll::Phase::began:
            swiped_ = 0;
            stepped_ = false;
            break;
        case Scroll::Phase::changed:
            if (stepped_ || !sideways) break;
            swiped_ += delta;
            if (std::abs(swiped_) > stepDistance) {
                stepped_ = true;
                result.step = swiped_ < 0 ? 1 : -1;
            }
            break;
        case Scroll::Phase::ended:
            break;
        case Scroll::Phase::none:
            // A wheel has no gesture to end: every notch's worth steps once.
            if (!sideways) break;
            // One notch gives 120 * 0.5 = 60 points, exactly 2 * stepDistance, hence >= here; two
            // half notches add up across calls.
            swiped_ += delta * pointsPerEighth;
            if (std::abs(swiped_) >= 2 * stepDistance) {
                result.step = swiped_ < 0 ? 1 : -1;
                swiped_ = 0;
            }
            break;
    }
    return result;
}

}  // namespace island
