#include "island/ui/symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "island/ui/symbol_sketches.h"
#include "island/ui/ui_log.h"

namespace island::ui {
namespace {

// Path operations flatten curves to a fixed tolerance in path units; doing them on a grid this many times
// finer keeps the flattened curves smooth at any size a symbol is drawn.
constexpr qreal kPrecision = 64;
// How far, in grid units, a drawn outline may stray from the true one: a tenth of a pixel at 5 pixels a
// unit, well past any size the island draws a symbol at.
constexpr qreal kTolerance = 0.02;

// Text of a point size p sets its symbols in a square of p times this.
constexpr qreal kSideForPointSize = 1.25;

// Line width in grid units: 1 at the thinnest weight, rising evenly to 3.1 at the heaviest (1.8 for
// regular text, 2.3 for semibold).
qreal lineWidth(QFont::Weight weight) {
    const qreal clamped = std::clamp(static_cast<int>(weight), 100, 900);
    return 1.0 + (clamped - 100) * 2.1 / 800;
}

// A symbol ready to fill: the body with its mark cut out, and the mark on its own for two-colour drawing.
struct InkedSymbol {
    QPainterPath body;
    QPainterPath mark;
};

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

const NamedSketch* findSketch(std::string_view name) {
    const auto sketches = symbolSketches();
    const auto found = std::ranges::lower_bound(sketches, name, {}, &NamedSketch::name);
    return found != sketches.end() && found->name == name ? &*found : nullptr;
}

// Inking takes path operations, so each symbol is inked once per weight and kept. Symbols are drawn on
// the main thread in practice; the lock keeps a drawing into an image elsewhere safe too.
const InkedSymbol* inkedSymbol(std::string_view name, QFont::Weight weight) {
    static std::mutex mutex;
    static std::map<std::pair<std::string_view, int>, InkedSymbol> inked;
    static std::set<std::string, std::less<>> reported;

    const NamedSketch* sketch = findSketch(name);
    const std::lock_guard lock(mutex);
    if (!sketch) {
        if (reported.emplace(name).second) {
            qCWarning(uiLog, "Unknown symbol \"%.*s\" is left blank", static_cast<int>(name.size()),
                      name.data());
        }
        return nullptr;
    }
    const std::pair key{sketch->name, static_cast<int>(weight)};
    auto found = inked.find(key);
    if (found == inked.end()) found = inked.emplace(key, inkSketch(sketch->sketch(), weight)).first;
    return &found->second;
}

}  // namespace

void drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color) {
    drawSymbol(painter, name, rect, SymbolStyle{.color = color});
}

void drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const SymbolStyle& style) {
    const InkedSymbol* symbol = inkedSymbol(name, style.weight);
    const qreal side = std::min(rect.width(), rect.height());
    if (!symbol || side <= 0) return;

    const bool twoColours = style.secondary.has_value() && !symbol->mark.isEmpty();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    painter.scale(side / kSymbolGrid, side / kSymbolGrid);
    painter.translate(-kSymbolGrid / 2, -kSymbolGrid / 2);
    painter.fillPath(symbol->body, twoColours ? *style.secondary : style.color);
    if (twoColours) painter.fillPath(symbol->mark, style.color);
    painter.restore();
}

bool hasSymbol(std::string_view name) {
    return findSketch(name) != nullptr;
}

std::vector<std::string_view> symbolNames() {
    std::vector<std::string_view> names;
    for (const NamedSketch& sketch : symbolSketches()) names.push_back(sketch.name);
    return names;
}

QSizeF symbolSize(qreal pointSize) {
    const qreal side = pointSize * kSideForPointSize;
    return {side, side};
}

}  // namespace island::ui
