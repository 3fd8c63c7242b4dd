#include "island/ui/shape.h"

#include <algorithm>

namespace island::ui {

Shape::Shape() : Shape(Rectangle()) {}

QPainterPath Shape::path(const QRectF& rect) const {
    if (inset_ == 0) return impl_->path(rect);
    QRectF inner = rect.adjusted(inset_, inset_, -inset_, -inset_);
    if (inner.width() < 0) inner.setWidth(0);
    if (inner.height() < 0) inner.setHeight(0);
    return impl_->path(inner);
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

void addContinuousRoundedRect(QPainterPath& path, const QRectF& rect, double radius) {
    // The corner curve starts 1.528 radii from each corner and bends through three cubic segments, so its
    // curvature grows from zero instead of jumping as a circular arc's does.
    constexpr double reach = 1.52866483;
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
    double left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    auto corner = [&](QPointF origin, QPointF along, QPointF across) {
        // `along` points from the corner back along the incoming edge, `across` along the outgoing edge.
        auto at = [&](double a, double b) { return origin + along * (a * r) + across * (b * r); };
        path.lineTo(at(reach, 0));
        path.cubicTo(at(1.08849323, 0), at(0.86840689, 0), at(0.63149399, 0.07491139));
        path.cubicTo(at(0.37282383, 0.16905956), at(0.16905956, 0.37282383), at(0.07491139, 0.63149399));
        path.cubicTo(at(0, 0.86840689), at(0, 1.08849323), at(0, reach));
    };
    path.moveTo(left + reach * r, top);
    corner({right, top}, {-1, 0}, {0, 1});
    corner({right, bottom}, {0, -1}, {-1, 0});
    corner({left, bottom}, {1, 0}, {0, -1});
    corner({left, top}, {0, 1}, {1, 0});
    path.closeSubpath();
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

QPainterPath Capsule::path(const QRectF& rect) const {
    QPainterPath path;
    double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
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
