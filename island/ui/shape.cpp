#include "island/ui/shape.h"

#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

namespace island::ui {

Shape::Shape() : Shape(Rectangle()) {}

QPainterPath Shape::Concept::keptPath(const QRectF& rect) const {
    const std::lock_guard lock(keptMutex_);
    if (!kept_ || kept_->first != rect) kept_.emplace(rect, path(rect));
    return kept_->second;
}

QPainterPath Shape::path(const QRectF& rect) const {
    if (inset_ == 0) return impl_->keptPath(rect);
    QRectF inner = rect.adjusted(inset_, inset_, -inset_, -inset_);
    if (inner.width() < 0) inner.setWidth(0);
    if (inner.height() < 0) inner.setHeight(0);
    return impl_->keptPath(inner);
}

QRectF Shape::reach(const QRectF& rect) const {
    // An inset past half the size leaves an empty rectangle at the centre, still inside.
    if (impl_->staysInFrame() && inset_ >= 0) return rect;
    return rect | path(rect).boundingRect();
}

void addPolyline(QPainterPath& path, const std::vector<QPointF>& points) {
    if (points.empty()) return;
    path.moveTo(points.front());
    bool moved = false;
    for (size_t i = 1; i < points.size(); ++i) {
        moved = moved || points[i] != points.front();
        path.lineTo(points[i]);
    }
    // A thousandth of a point: no device scale shows it, and the stroker draws its caps.
    if (points.size() > 1 && !moved) path.lineTo(points.front() + QPointF(1e-3, 0));
}

Shape Shape::inset(double amount) const {
    Shape copy = *this;
    copy.inset_ += amount;
    return copy;
}

QPainterPath Rectangle::path(const QRectF& rect) const {
    QPainterPath path;
    path.addRect(rect);
    return path;
}

namespace {

// The continuous corner starts 1.528 radii from the corner and bends through three cubic segments, so its
// curvature grows from zero instead of jumping as a circular arc's does.
constexpr double reach = 1.52866483;

// One corner, from the incoming edge to the outgoing one. `along` points from the corner back along the
// incoming edge, `across` along the outgoing edge; the curve reaches `reach` units of `alongScale` and
// `acrossScale` points from the corner.
void continuousCorner(QPainterPath& path, QPointF origin, QPointF along, QPointF across, double alongScale,
                      double acrossScale) {
    auto at = [&](double a, double b) {
        return origin + along * (a * alongScale) + across * (b * acrossScale);
    };
    path.lineTo(at(reach, 0));
    path.cubicTo(at(1.08849323, 0), at(0.86840689, 0), at(0.63149399, 0.07491139));
    path.cubicTo(at(0.37282383, 0.16905956), at(0.16905956, 0.37282383), at(0.07491139, 0.63149399));
    path.cubicTo(at(0, 0.86840689), at(0, 1.08849323), at(0, reach));
}

// A quarter circle of `radius` from the incoming edge to the outgoing one.
void circularCorner(QPainterPath& path, QPointF origin, QPointF along, QPointF across, double radius) {
    QPointF start = origin + along * radius;
    QPointF centre = origin + (along + across) * radius;
    path.lineTo(start);
    double startAngle = std::atan2(-(start - centre).y(), (start - centre).x()) * 180 / M_PI;
    // Qt's angles turn counter-clockwise on screen (y down); the outline runs clockwise.
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), startAngle, -90);
}

// A rectangle with the radii of its corners in the order top leading, top trailing, bottom trailing,
// bottom leading, drawn clockwise from the top edge.
void addRoundedCorners(QPainterPath& path, const QRectF& rect, std::array<double, 4> radii, bool continuous) {
    double limit = std::min(rect.width(), rect.height()) / 2;
    for (double& r : radii) r = std::clamp(r, 0.0, limit);
    double left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    const std::array<QPointF, 4> origins{QPointF(left, top), QPointF(right, top), QPointF(right, bottom),
                                         QPointF(left, bottom)};
    const std::array<QPointF, 4> alongs{QPointF(0, 1), QPointF(-1, 0), QPointF(0, -1), QPointF(1, 0)};
    const std::array<QPointF, 4> acrosses{QPointF(1, 0), QPointF(0, 1), QPointF(-1, 0), QPointF(0, -1)};
    // Continuous corners too big for their long curve fall back to circular ones.
    auto curved = [&](double r) { return continuous && r * reach <= limit; };
    path.moveTo(left + (curved(radii[0]) ? reach : 1) * radii[0], top);
    for (size_t i : {1u, 2u, 3u, 0u}) {
        double r = radii[i];
        if (r <= 0)
            path.lineTo(origins[i]);
        else if (curved(r))
            continuousCorner(path, origins[i], alongs[i], acrosses[i], r, r);
        else
            circularCorner(path, origins[i], alongs[i], acrosses[i], r);
    }
    path.closeSubpath();
}

}  // namespace

void addContinuousRoundedRect(QPainterPath& path, const QRectF& rect, double radius) {
    double limit = std::min(rect.width(), rect.height()) / 2;
    double r = std::clamp(radius, 0.0, limit);
    if (r <= 0) {
        path.addRect(rect);
        return;
    }
    if (r * reach > limit) {
        // Too small for the long curve: fall back to circular corners.
        path.addRoundedRect(rect, r, r);
        return;
    }
    addRoundedCorners(path, rect, {r, r, r, r}, true);
}

QPainterPath RoundedRectangle::path(const QRectF& rect) const {
    QPainterPath path;
    if (corners == Corners::continuous) {
        addContinuousRoundedRect(path, rect, radius);
    } else {
        double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
        path.addRoundedRect(rect, r, r);
    }
    return path;
}

QPainterPath UnevenRoundedRectangle::path(const QRectF& rect) const {
    QPainterPath path;
    addRoundedCorners(path, rect, {topLeading, topTrailing, bottomTrailing, bottomLeading},
                      corners == Corners::continuous);
    return path;
}

QPainterPath Capsule::path(const QRectF& rect) const {
    QPainterPath path;
    double r = std::min(rect.width(), rect.height()) / 2;
    if (corners == Corners::circular || r <= 0) {
        path.addRoundedRect(rect, r, r);
        return path;
    }
    // Laid out lying down, then turned upright when taller than wide. Each end is two continuous corners
    // meeting in the middle of the short side; the curves reach along the long side as far as there is room.
    bool upright = rect.height() > rect.width();
    QSizeF flat = upright ? QSizeF(rect.height(), rect.width()) : rect.size();
    double longScale = std::min(reach * r, flat.width() / 2) / reach;
    double shortScale = r / reach;
    double right = flat.width(), bottom = flat.height();
    path.moveTo(reach * longScale, 0);
    continuousCorner(path, {right, 0}, {-1, 0}, {0, 1}, longScale, shortScale);
    continuousCorner(path, {right, bottom}, {0, -1}, {-1, 0}, shortScale, longScale);
    continuousCorner(path, {0, bottom}, {1, 0}, {0, -1}, longScale, shortScale);
    continuousCorner(path, {0, 0}, {0, 1}, {1, 0}, shortScale, longScale);
    path.closeSubpath();
    QTransform place = upright ? QTransform(0, 1, 1, 0, rect.left(), rect.top())
                               : QTransform::fromTranslate(rect.left(), rect.top());
    return place.map(path);
}

QPainterPath Circle::path(const QRectF& rect) const {
    QPainterPath path;
    double d = std::min(rect.width(), rect.height());
    path.addEllipse(QRectF(rect.center().x() - d / 2, rect.center().y() - d / 2, d, d));
    return path;
}

QPainterPath Ellipse::path(const QRectF& rect) const {
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

}  // namespace island::ui

namespace island::ui {

Shape Shape::withAnimatableData(const AnimationVector& data) const {
    Shape moved = *this;
    if (auto impl = impl_->withData(data)) moved.impl_ = std::move(impl);
    return moved;
}

}  // namespace island::ui
