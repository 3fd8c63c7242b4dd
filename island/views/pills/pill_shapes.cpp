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

namespace {

// The drop and its neck where `emerge` puts them in `rect`: the fillets' centres sit 14 points below the
// bottom edge, `w` to either side of the centre, each touching the edge and, from outside, the drop.
struct Neck {
    double cx, b, c, w;
    QPointF left, right;
    double leftSweep, rightSweep;  // from straight up, around each fillet to where it meets the drop

    Neck(const QRectF& rect, double t) {
        cx = rect.center().x();
        b = rect.bottom();
        c = b + DropNotch::hang * t - DropNotch::drop;
        const double rise = c - b - DropNotch::fillet;
        const double reach = DropNotch::drop + DropNotch::fillet;
        w = std::sqrt(std::max(0.0, reach * reach - rise * rise));
        left = QPointF(cx - w, b + DropNotch::fillet);
        right = QPointF(cx + w, b + DropNotch::fillet);
        leftSweep = wrapped(std::atan2(rise, w) + pi / 2);
        rightSweep = wrapped(std::atan2(rise, -w) + pi / 2);
    }
};

// Degrees as QPainterPath's arcs count them: counter-clockwise on screen, from three o'clock.
double screenDegrees(double radians) {
    return -radians * 180 / pi;
}

void addCircleArc(QPainterPath& path, QPointF centre, double radius, double from, double sweep) {
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), screenDegrees(from),
               screenDegrees(sweep));
}

// The notch outline from its top-left corner to the bottom edge's left end, as NotchShape draws it.
void notchDownTheLeft(QPainterPath& path, const QRectF& rect) {
    const double ear = NotchShape::ear;
    const double r = DropNotch::radius;
    path.moveTo(rect.left(), rect.top());
    path.quadTo(rect.left() + ear, rect.top(), rect.left() + ear, rect.top() + ear);
    path.lineTo(rect.left() + ear, rect.bottom() - r);
    path.quadTo(rect.left() + ear, rect.bottom(), rect.left() + ear + r, rect.bottom());
}

// From the bottom edge's right end up to the top-right corner.
void notchUpTheRight(QPainterPath& path, const QRectF& rect) {
    const double ear = NotchShape::ear;
    const double r = DropNotch::radius;
    path.lineTo(rect.right() - ear - r, rect.bottom());
    path.quadTo(rect.right() - ear, rect.bottom(), rect.right() - ear, rect.bottom() - r);
    path.lineTo(rect.right() - ear, rect.top() + ear);
    path.quadTo(rect.right() - ear, rect.top(), rect.right(), rect.top());
}

// From the bottom edge where the neck leaves it: around the left fillet to the drop, around the drop's far
// side, back up the right fillet to the edge.
void addNeckAndDrop(QPainterPath& path, const Neck& neck) {
    path.lineTo(neck.cx - neck.w, neck.b);
    addCircleArc(path, neck.left, DropNotch::fillet, -pi / 2, neck.leftSweep);
    // Where the fillets meet the drop, seen from its centre.
    const double from = std::atan2(neck.left.y() - neck.c, neck.left.x() - neck.cx);
    double to = std::atan2(neck.right.y() - neck.c, neck.right.x() - neck.cx);
    while (to > from) to -= 2 * pi;
    addCircleArc(path, QPointF(neck.cx, neck.c), DropNotch::drop, from, to - from);
    addCircleArc(path, neck.right, DropNotch::fillet, -pi / 2 + neck.rightSweep, -neck.rightSweep);
}

}  // namespace

// The union's outline is drawn directly (no boolean operations, which cost a frame of the spring dearly):
// the notch outline whose bottom edge leaves at the left fillet, runs around it to the drop, around the drop's
// far side, back up the right fillet and on along the edge.
QPainterPath DropNotch::path(const QRectF& rect) const {
    if (emerge <= 0) return NotchShape(radius, true).path(rect);  // the drop lies inside the body
    const Neck neck(rect, emerge);
    QPainterPath path;
    notchDownTheLeft(path, rect);
    addNeckAndDrop(path, neck);
    notchUpTheRight(path, rect);
    path.closeSubpath();
    return path;
}

QPainterPath DropNotchRim::path(const QRectF& rect) const {
    // The rim leaves the bottom edge where the neck does: the neck and the drop hang below the rectangle,
    // whose own edges bound the rim.
    const Neck neck(rect, emerge);
    QPainterPath path;
    notchDownTheLeft(path, rect);
    if (emerge > 0) {
        path.lineTo(neck.cx - neck.w, neck.b);
        path.moveTo(neck.cx + neck.w, neck.b);
    }
    notchUpTheRight(path, rect);
    return path;
}

namespace {

QPainterPath fluidBody(const QRectF& rect) {
    QPainterPath body;
    body.setFillRule(Qt::WindingFill);
    ui::addContinuousRoundedRect(
        body,
        QRectF(rect.left() + FluidPill::lead, rect.top(), rect.width() - FluidPill::lead, rect.height()),
        FluidPill::radius);
    return body;
}

// The bead where `t` puts it, with its bridge to the body's cap while they are close; empty while it sits on
// its anchor inside the body.
QPainterPath fluidBead(const QRectF& rect, double t) {
    const double x0 = rect.left();
    const double y0 = rect.top();
    const double lead = FluidPill::lead;
    const double r = std::min(rect.height() / 2, FluidPill::radius);
    const QPointF a(x0 + lead + r, y0 + r);
    const QPointF bead(a.x() + ((x0 + lead - 4 - r) - a.x()) * t, y0 + r);
    const double d = std::hypot(bead.x() - a.x(), bead.y() - a.y());
    if (d <= 0.5) return {};

    QPainterPath drop = circle(bead, r);
    if (d >= 3.5 * r) return drop;
    const double u = d < 2 * r ? std::acos(d / (2 * r)) : 0;
    const double phi = std::atan2(a.y() - bead.y(), a.x() - bead.x());
    const double open = (pi / 2 - u) * FluidPill::spread;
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
    return drop.united(bridge);
}

// One frame asks for the same outline several times (to draw it, stroke it, bound it, hit it): the last one
// made is kept.
struct Kept {
    QRectF rect;
    double emerge = -1;
    QPainterPath path;

    template <class Make>
    const QPainterPath& get(const QRectF& at, double t, Make make) {
        if (at != rect || t != emerge) {
            path = make();
            rect = at;
            emerge = t;
        }
        return path;
    }
};

}  // namespace

QPainterPath FluidPill::path(const QRectF& rect) const {
    thread_local Kept kept;
    return kept.get(rect, emerge, [&] {
        const QPainterPath bead = fluidBead(rect, emerge);
        return bead.isEmpty() ? fluidBody(rect) : fluidBody(rect).united(bead);
    });
}

QPainterPath DropHit::path(const QRectF& rect) const {
    QPainterPath path;
    path.addRect(rect);
    path.addRect(
        QRectF(rect.center().x() - DropNotch::drop, rect.bottom(), 2 * DropNotch::drop, DropNotch::hang));
    return path;
}

}  // namespace island::views
