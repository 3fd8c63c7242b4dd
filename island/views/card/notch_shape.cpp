#include "island/views/card/notch_shape.h"

#include <QPainter>
#include <algorithm>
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

QRectF shimmerChange(QSizeF size, double fromPhase, double toPhase) {
    // The gradient runs over the content's width from unit x 2 * phase - 1, so its stops at 0.35 and 0.65
    // bound the band; a little more takes in the colour table's rounding at its ends.
    constexpr double slack = 0.01;
    auto band = [&](double phase) {
        const double left = std::max(0.0, 2 * phase - 1 + 0.35 - slack);
        const double right = std::min(1.0, 2 * phase - 1 + 0.65 + slack);
        if (left >= right) return QRectF();
        return QRectF(left * size.width(), 0, (right - left) * size.width(), size.height());
    };
    return band(fromPhase) | band(toPhase);
}

ui::View shimmer(ui::View content, bool on, double period) {
    if (!on) return content;
    return ui::Component([content = std::move(content), period](ui::Context& context) {
        if (context.environment<ui::ReduceMotion>()) return content;
        const bool hidden = context.environment<ui::MotionPaused>();
        // Only the mask moves from tick to tick: it is drawn again for the tick's date while the content, its
        // layout and every body stay as they are; and only where its band was or is, the rest of it staying
        // at half opacity (for a third of each sweep the band is beyond the view and nothing is drawn).
        return content.mask(ui::TimelineCanvas(
            ui::TimelineSchedule::animation(std::chrono::milliseconds(33), hidden),
            [period](ui::CanvasContext& canvas, WallTime date) {
                const QRectF rect(QPointF(0, 0), canvas.size);
                canvas.painter.fillRect(rect,
                                        ui::brush(shimmerMask(shimmerPhase(date, period)), rect,
                                                  canvas.environment.colorScheme, ui::Color::primary()));
            },
            [period](QSizeF size, WallTime from, WallTime to) {
                return shimmerChange(size, shimmerPhase(from, period), shimmerPhase(to, period));
            }));
    });
}

}  // namespace island::views
