/*
 * Measures strokes for hits and bounds, and paints them onto a grab. Hit testing works on the raw
 * points, one segment at a time, while painting joins all marks into one path and strokes it once.
 * `inked` maps screen points to the grab's pixels and then draws through the same `drawStrokes` as
 * other callers.
 */
#include "island/capture/mark.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "island/ui/color.h"
#include "island/ui/shape.h"

namespace island::capture {

QRectF Mark::bounds() const {
    if (points.empty()) return {};
    double left = points.front().x(), right = left, top = points.front().y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(left - 4, top - 4, right - left + 8, bottom - top + 8);
}

namespace {

double length(QPointF v) {
    return std::hypot(v.x(), v.y());
}

// Projects the point onto the line and clamps `t` to the segment, so a press past an end is
// measured from that end: (106, 8) against (0, 0) to (100, 0) gives t = 1 and a distance of 10.
// The floor of 0.0001 makes two equal points give t = 0.
double segmentDistance(QPointF point, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double squared = QPointF::dotProduct(d, d);
    const double t = std::clamp(QPointF::dotProduct(point - a, d) / std::max(squared, 0.0001), 0.0, 1.0);
    return length(point - (a + t * d));
}

}  // namespace

bool reaches(const Mark& mark, QPointF point) {
    if (mark.points.empty()) return false;
    // The loop below starts at the second point, so a single point needs its own test.
    if (mark.points.size() == 1) return length(point - mark.points.front()) <= hitReach;
    for (std::size_t i = 1; i < mark.points.size(); ++i) {
        if (segmentDistance(point, mark.points[i - 1], mark.points[i]) <= hitReach) return true;
    }
    return false;
}

std::optional<int> hitMark(const std::vector<Mark>& marks, QPointF point) {
    // Later marks lie on top, hence the walk from the back. The index is signed so that it can
    // pass zero and end the loop.
    for (int i = int(marks.size()) - 1; i >= 0; --i) {
        if (reaches(marks[std::size_t(i)], point)) return i;
    }
    return std::nullopt;
}

QRectF boundsOf(const std::vector<Mark>& marks) {
    QRectF all;
    // `united` ignores a null rectangle, so neither the empty start nor a mark without points
    // pulls the origin into the result.
    for (const Mark& mark : marks) all = all.united(mark.bounds());
    return all;
}

QPainterPath strokesPath(const std::vector<Mark>& marks) {
    QPainterPath path;
    for (const Mark& mark : marks) ui::addPolyline(path, mark.points);
    return path;
}

void drawStrokes(QPainter& painter, const std::vector<Mark>& marks, const QColor& color, double width) {
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.strokePath(strokesPath(marks), pen);
}

QColor strokeColor() {
    return ui::Color::red().resolve(ui::ColorScheme::dark);
}

QImage inked(const QImage& image, const std::vector<Mark>& marks, const QRectF& region) {
    if (image.isNull() || region.width() <= 0 || region.height() <= 0) return {};
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With the grab's own ratio kept, the painter would scale a second time on top of `scale`
    // below.
    result.setDevicePixelRatio(1);
    if (result.isNull()) return {};
    const double scale = double(image.width()) / region.width();
    QPainter painter(&result);
    if (!painter.isActive()) return {};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(0, 0, region.width(), region.height()));
    // Comes after the clip, which is therefore in the region's own points. With scale 2 and a
    // region starting at x = 1000, a point at x = 1100 moves to 100 and lands on pixel 200.
    painter.translate(-region.topLeft());
    drawStrokes(painter, marks, strokeColor(), strokeWidth);
    painter.end();
    return result;
}

}  // namespace island::capture
