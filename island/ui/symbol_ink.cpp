#include "island/ui/symbol_ink.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace island::ui {
namespace {

// Path operations flatten curves to a fixed tolerance in path units; doing them on a grid this many times
// finer keeps the flattened curves smooth at any size a symbol is drawn.
constexpr qreal kPrecision = 64;
// How far, in grid units, a drawn outline may stray from the true one: a tenth of a pixel at 5 pixels a
// unit, well past any size the island draws a symbol at.
constexpr qreal kTolerance = 0.02;

// Line width in grid units: 1 at the thinnest weight, rising evenly to 3.1 at the heaviest (1.8 for
// regular text, 2.3 for semibold).
qreal lineWidth(QFont::Weight weight) {
    const qreal clamped = std::clamp(static_cast<int>(weight), 100, 900);
    return 1.0 + (clamped - 100) * 2.1 / 800;
}

QPainterPath outline(const QPainterPath& lines, qreal width) {
    if (lines.isEmpty()) return {};
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(lines);
}

// Unites the stroked lines with the solids so that overlaps are covered once: a translucent colour
// then shows no darker seams where two lines cross.
QPainterPath ink(const QPainterPath& lines, const QPainterPath& solids, qreal width) {
    static const QTransform up = QTransform::fromScale(kPrecision, kPrecision);
    return outline(up.map(lines), width * kPrecision).united(up.map(solids));
}

qreal distanceToSegment(QPointF point, QPointF start, QPointF end) {
    const QPointF along = end - start;
    const qreal squaredLength = QPointF::dotProduct(along, along);
    const qreal t = squaredLength > 0
                        ? std::clamp(QPointF::dotProduct(point - start, along) / squaredLength, 0.0, 1.0)
                        : 0.0;
    const QPointF off = point - (start + t * along);
    return std::hypot(off.x(), off.y());
}

// Douglas-Peucker: keeps, between two kept points, the one farthest from the line joining them while it
// is farther than `tolerance`.
void keepCorners(const QPolygonF& points, qsizetype first, qsizetype last, qreal tolerance,
                 std::vector<bool>& kept) {
    qreal farthest = tolerance;
    qsizetype corner = -1;
    for (qsizetype i = first + 1; i < last; ++i) {
        const qreal distance = distanceToSegment(points[i], points[first], points[last]);
        if (distance > farthest) {
            farthest = distance;
            corner = i;
        }
    }
    if (corner < 0) return;
    kept[corner] = true;
    keepCorners(points, first, corner, tolerance, kept);
    keepCorners(points, corner, last, tolerance, kept);
}

// The outline as polygons with only the points needed to stay within `tolerance` of it. Filling a few
// dozen straight edges is several times cheaper than the thousands that path operations leave behind, or
// than flattening curves again on every draw.
QPainterPath polygonal(const QPainterPath& path, qreal tolerance) {
    QPainterPath result;
    result.setFillRule(path.fillRule());
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        if (polygon.size() < 3) continue;
        std::vector<bool> kept(polygon.size(), false);
        kept.front() = kept.back() = true;
        keepCorners(polygon, 0, polygon.size() - 1, tolerance, kept);
        QPolygonF corners;
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            if (kept[i]) corners << polygon[i];
        }
        result.addPolygon(corners);
        result.closeSubpath();
    }
    return result;
}

}  // namespace

InkedSymbol inkSketch(const SymbolSketch& sketch, QFont::Weight weight) {
    const qreal width = lineWidth(weight);
    QPainterPath body = ink(sketch.lines, sketch.solids, width);
    QPainterPath mark = ink(sketch.markLines, sketch.markSolids, width);
    if (!mark.isEmpty()) {
        mark = mark.intersected(body);
        body = body.subtracted(mark);
    }
    static const QTransform down = QTransform::fromScale(1 / kPrecision, 1 / kPrecision);
    return {down.map(polygonal(body, kTolerance * kPrecision)),
            down.map(polygonal(mark, kTolerance * kPrecision))};
}

QPainterPath pathOf(const BuiltPath& built) {
    QPainterPath path;
    path.setFillRule(built.fillRule);
    std::size_t move = 0;
    for (std::size_t i = 0; 2 * i + 1 < built.points.size(); ++i) {
        const QPointF point(built.points[2 * i], built.points[2 * i + 1]);
        if (move < built.moves.size() && std::size_t(built.moves[move]) == i) {
            path.moveTo(point);
            ++move;
        } else {
            path.lineTo(point);
        }
    }
    return path;
}

}  // namespace island::ui
