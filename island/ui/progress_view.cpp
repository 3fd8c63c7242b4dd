/*
 * Draws a spinner whose position comes from the time alone, with no counter kept between frames. A
 * periodic timeline hands its date to a closure, which turns it into the index of the leading
 * spoke, and a canvas then paints the whole ring from that index. Reduced motion or paused motion
 * pauses the schedule.
 */
#include "island/ui/progress_view.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "island/ui/accessibility.h"

namespace island::ui {
namespace {

constexpr int spokes = 12;
constexpr Duration step{83};  // a turn a second

void drawSpokes(CanvasContext& canvas, int lead) {
    QPainter& painter = canvas.painter;
    const double radius = std::min(canvas.size.width(), canvas.size.height()) / 2;
    const QPointF centre(canvas.size.width() / 2, canvas.size.height() / 2);
    QColor color = canvas.foreground;
    const double alpha = color.alphaF();
    painter.save();
    painter.translate(centre);
    for (int i = 0; i < spokes; ++i) {
        // The lead spoke is brightest; the ones behind it fade to a quarter.
        int behind = (lead - i + spokes) % spokes;
        // With lead 0, spoke 0 keeps the colour's full alpha, spoke 11 is one behind at about 0.93
        // of it, and spoke 1 is eleven behind at 0.25.
        color.setAlphaF(float(alpha * (1 - 0.75 * behind / (spokes - 1.0))));
        painter.setPen(QPen(color, radius * 0.18, Qt::SolidLine, Qt::RoundCap));
        // The quarter turn taken off puts spoke 0 at the top; as y grows downwards, higher indices
        // run clockwise.
        double angle = 2 * std::numbers::pi * i / spokes - std::numbers::pi / 2;
        QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(direction * radius * 0.5, direction * radius * 0.9);
    }
    painter.restore();
}

}  // namespace

View ProgressView(double size) {
    return Component([size](Context& context) {
        const bool still = context.environment<ReduceMotion>() || context.environment<MotionPaused>();
        TimelineSchedule schedule = TimelineSchedule::periodic(WallTime(), step);
        schedule.paused = still;
        return TimelineView(schedule,
                            [](const TimelineContext& timeline) {
                                // Whole steps since the epoch, wrapped to a spoke: 1000 ms holds
                                // 12 steps of 83, giving spoke 0 again.
                                int lead = int(timeline.date.time_since_epoch() / step % spokes);
                                return Canvas([lead](CanvasContext& canvas) { drawSpokes(canvas, lead); });
                            })
            .frame(size, size)
            .accessibility({.role = AccessibleRole::image, .name = "In progress", .busy = true});
    });
}

}  // namespace island::ui
