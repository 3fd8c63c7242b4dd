#include "island/ui/paint_area.h"

#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace island::ui {

QRect paintableArea(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    if (!device) return {};
    QRect area(0, 0, device->width(), device->height());
    if (painter.hasClipping())
        area &= painter.transform().mapRect(painter.clipBoundingRect()).toAlignedRect();
    return area;
}

QImage* plainImageDevice(QPainter& painter, double opacity) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied) return nullptr;
    if (opacity < 1 || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return image;
}

bool coversWhole(const QPainterPath& path, const QTransform& transform, const QRect& deviceRect,
                 double margin) {
    bool invertible = false;
    const QTransform toPath = transform.inverted(&invertible);
    if (!invertible || !transform.isAffine()) return false;
    // The pixels' squares mapped back (a rotation maps them to a larger, enclosing one), and a pixel more:
    // the rasterizer flattens curves into chords that pass a little inside them.
    const QRectF inPath =
        toPath.mapRect(QRectF(deviceRect.adjusted(-1, -1, 1, 1))).adjusted(-margin, -margin, margin, margin);
    return path.contains(inPath);
}

namespace {

// Whether `to` turns away from `from` by more than a few degrees (a mitre there reaches past the pen's width).
bool turns(QPointF from, QPointF to) {
    const double lengths = std::hypot(from.x(), from.y()) * std::hypot(to.x(), to.y());
    if (lengths == 0) return false;
    const double dot = from.x() * to.x() + from.y() * to.y();
    // Within 10 degrees a mitre runs less than half a percent past the pen's half width.
    return dot < lengths * std::cos(10 * M_PI / 180);
}

// The first of `candidates` that is not the zero vector (a curve's control point may sit on its end).
QPointF direction(std::initializer_list<QPointF> candidates) {
    for (QPointF candidate : candidates)
        if (!candidate.isNull()) return candidate;
    return {};
}

bool hasCorner(const QPainterPath& path) {
    QPointF current, start, firstDirection, lastDirection;
    auto finish = [&] {
        // A subpath that ends where it began may be closed there, with a join.
        return current == start && turns(lastDirection, firstDirection);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const QPointF point(element.x, element.y);
        QPointF in, out;
        if (element.type == QPainterPath::MoveToElement) {
            if (finish()) return true;
            current = start = point;
            firstDirection = lastDirection = QPointF();
            continue;
        }
        if (element.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            const QPointF second(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
            const QPointF end(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            in = direction({point - current, second - current, end - current});
            out = direction({end - second, end - point, end - current});
            current = end;
            i += 2;
        } else {
            in = out = point - current;
            current = point;
        }
        if (in.isNull()) continue;
        if (firstDirection.isNull())
            firstDirection = in;
        else if (turns(lastDirection, in))
            return true;
        lastDirection = out;
    }
    return finish();
}

}  // namespace

double strokeReachAlong(const QPainterPath& path, const QPen& pen) {
    const double width = std::max(pen.widthF(), 1.0);
    double reach = width / 2 * (pen.capStyle() == Qt::SquareCap ? std::sqrt(2.0) : 1);
    const bool mitred = pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin;
    if (mitred && hasCorner(path)) reach = std::max(reach, pen.miterLimit() * width);
    return reach + 1;
}

}  // namespace island::ui
