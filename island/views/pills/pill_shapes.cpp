#include "island/views/pills/pill_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "island/views/card/notch_shape.h"

namespace island::views {
namespace {

constexpr double pi = std::numbers::pi;

// Brings an angle into -π…π by one turn at most.
double wrapped(double angle) {
    if (angle > pi) return angle - 2 * pi;
    if (angle < -pi) return angle + 2 * pi;
    return angle;
}

QPointF onCircle(QPointF centre, double radius, double angle) {
    return centre + radius * QPointF(std::cos(angle), std::sin(angle));
}

QPainterPath circle(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

}  // namespace

QPainterPath DropNotch::path(const QRectF& rect) const {
    const double t = emerge;
    const double cx = rect.center().x();
    const double b = rect.bottom();
    const double c = b + hang * t - drop;
    const double rise = c - b - fillet;
    const double reach = drop + fillet;
    // Each fillet touches the bottom edge and, from outside, the drop.
    const double w = std::sqrt(std::max(0.0, reach * reach - rise * rise));
    const QPointF left(cx - w, b + fillet);
    const QPointF right(cx + w, b + fillet);
    const double leftSweep = wrapped(std::atan2(rise, w) + pi / 2);
    const double rightSweep = wrapped(std::atan2(rise, -w) + pi / 2);
    constexpr int steps = 16;

    QPolygonF neck;
    neck.reserve(2 * (steps + 1) + 3);
    // Its top lies 2 points inside the body, so the union leaves no seam.
    neck << QPointF(cx - w, b - 2);
    for (int i = 0; i <= steps; ++i) neck << onCircle(left, fillet, -pi / 2 + i * leftSweep / steps);
    neck << QPointF(cx, c);
    for (int i = steps; i >= 0; --i) neck << onCircle(right, fillet, -pi / 2 + i * rightSweep / steps);
    neck << QPointF(cx + w, b - 2);
    QPainterPath neckPath;
    neckPath.addPolygon(neck);
    neckPath.closeSubpath();

    QPainterPath result = NotchShape(radius, true).path(rect);
    result.setFillRule(Qt::WindingFill);
    if (t <= 0) return result;  // the drop lies inside the body and the neck has no width
    return result.united(neckPath).united(circle(QPointF(cx, c), drop));
}

QPainterPath FluidPill::path(const QRectF& rect) const {
    const double t = emerge;
    const double x0 = rect.left();
    const double y0 = rect.top();
    QPainterPath body;
    body.setFillRule(Qt::WindingFill);
    ui::addContinuousRoundedRect(body, QRectF(x0 + lead, y0, rect.width() - lead, rect.height()), radius);

    const double r = std::min(rect.height() / 2, radius);
    const QPointF a(x0 + lead + r, y0 + r);
    const QPointF bead(a.x() + ((x0 + lead - 4 - r) - a.x()) * t, y0 + r);
    const double d = std::hypot(bead.x() - a.x(), bead.y() - a.y());
    if (d <= 0.5) return body;  // the bead sits on its anchor, inside the body's cap

    QPainterPath drop = circle(bead, r);
    if (d < 3.5 * r) {
        const double u = d < 2 * r ? std::acos(d / (2 * r)) : 0;
        const double phi = std::atan2(a.y() - bead.y(), a.x() - bead.x());
        const double open = (pi / 2 - u) * spread;
        const double a1 = phi + u + open;
        const double a2 = phi - u - open;
        const double a3 = phi + pi - u - open;
        const double a4 = phi - pi + u + open;
        const QPointF p1 = onCircle(bead, r, a1);
        const QPointF p2 = onCircle(bead, r, a2);
        const QPointF p3 = onCircle(a, r, a3);
        const QPointF p4 = onCircle(a, r, a4);
        const QPointF gap = p1 - p3;
        const double h = r * std::min(d / r, 1.0) * std::min(std::hypot(gap.x(), gap.y()) / (2 * r), 1.32);
        const auto handle = [h](QPointF p, double angle) { return onCircle(p, h, angle); };
        QPainterPath bridge;
        bridge.moveTo(p1);
        bridge.cubicTo(handle(p1, a1 - pi / 2), handle(p3, a3 + pi / 2), p3);
        bridge.lineTo(a);
        bridge.lineTo(p4);
        bridge.cubicTo(handle(p4, a4 - pi / 2), handle(p2, a2 + pi / 2), p2);
        bridge.lineTo(bead);
        bridge.closeSubpath();
        drop = drop.united(bridge);
    }
    return body.united(drop);
}

QPainterPath DropHit::path(const QRectF& rect) const {
    QPainterPath path;
    path.addRect(rect);
    path.addRect(
        QRectF(rect.center().x() - DropNotch::drop, rect.bottom(), 2 * DropNotch::drop, DropNotch::hang));
    return path;
}

}  // namespace island::views
