#include "island/views/card/notch_shape.h"

#include <QPainter>
#include <chrono>
#include <cmath>

namespace island::views {

QPainterPath NotchShape::path(const QRectF& rect) const {
    const double minX = rect.left();
    const double maxX = rect.right();
    const double minY = rect.top();
    const double maxY = rect.bottom();
    const double r = radius;
    QPainterPath path;
    path.moveTo(minX, minY);
    path.quadTo(minX + ear, minY, minX + ear, minY + ear);
    path.lineTo(minX + ear, maxY - r);
    path.quadTo(minX + ear, maxY, minX + ear + r, maxY);
    path.lineTo(maxX - ear - r, maxY);
    path.quadTo(maxX - ear, maxY, maxX - ear, maxY - r);
    path.lineTo(maxX - ear, minY + ear);
    path.quadTo(maxX - ear, minY, maxX, minY);
    if (closed) path.closeSubpath();
    return path;
}

double shimmerPhase(WallTime date, double period) {
    // 978307200 s: 1 January 2001 00:00 UTC in Unix time.
    const auto sinceReference = date.time_since_epoch() - std::chrono::seconds(978'307'200);
    const double seconds = std::chrono::duration<double>(sinceReference).count();
    double phase = std::fmod(seconds, period) / period;
    if (phase < 0) phase += 1;
    return phase >= 1 ? 0 : phase;
}

ui::LinearGradient shimmerMask(double phase) {
    const ui::Color half = ui::Color::black().opacity(0.5);
    return ui::LinearGradient{
        .stops = {{half, 0.35}, {ui::Color::black(), 0.5}, {half, 0.65}},
        .startPoint = {2 * phase - 1, 0},
        .endPoint = {2 * phase, 0},
    };
}

ui::View shimmer(ui::View content, bool on, double period) {
    if (!on) return content;
    return ui::Component([content = std::move(content), period](ui::Context& context) {
        if (context.environment<ui::ReduceMotion>()) return content;
        const bool hidden = context.environment<ui::MotionPaused>();
        // Only the mask moves from tick to tick: it is drawn again for the tick's date while the content, its
        // layout and every body stay as they are.
        return content.mask(
            ui::TimelineCanvas(ui::TimelineSchedule::animation(std::chrono::milliseconds(33), hidden),
                               [period](ui::CanvasContext& canvas, WallTime date) {
                                   const QRectF rect(QPointF(0, 0), canvas.size);
                                   canvas.painter.fillRect(
                                       rect, ui::brush(shimmerMask(shimmerPhase(date, period)), rect,
                                                       canvas.environment.colorScheme, ui::Color::primary()));
                               }));
    });
}

}  // namespace island::views
