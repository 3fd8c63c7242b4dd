#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <optional>
#include <vector>

class QPainter;

namespace island::capture {

// One freehand stroke, in the points of the screen it was drawn on (origin at its top left, y downwards).
struct Mark {
    QUuid id;
    std::vector<QPointF> points;

    // The points' bounding box grown by 4 points on every side (half the widest halo, so a stroke's ink
    // stays inside); a null rectangle for a mark without points.
    QRectF bounds() const;
    bool operator==(const Mark&) const = default;
};

// How far a press may land from a stroke and still take it.
inline constexpr double hitReach = 10;

// Whether a press at `point` reaches the stroke: within `hitReach` of one of its pieces (of its one point
// when it has only one); a mark without points is never reached.
bool reaches(const Mark& mark, QPointF point);

// The mark a press at `point` takes: the newest within `hitReach`, as the user sees it drawn on top.
std::optional<int> hitMark(const std::vector<Mark>& marks, QPointF point);

// The union of the marks' bounds; a null rectangle for none.
QRectF boundsOf(const std::vector<Mark>& marks);

// The strokes as one open path: a mark of one point draws nothing, a mark of two equal points a round dot.
QPainterPath strokesPath(const std::vector<Mark>& marks);

// Strokes the marks with round caps and joins.
void drawStrokes(QPainter& painter, const std::vector<Mark>& marks, const QColor& color, double width);

// The strokes' red, and their width in points.
QColor strokeColor();
inline constexpr double strokeWidth = 4;

// The grab of `region` (screen points) with the marks, drawn in screen points, burnt in at the grab's own
// scale: the result has the grab's pixel size and the strokes are `strokeWidth` points wide in its pixels.
// Parts of marks outside the region are cut off. A null image when there is nothing to draw on.
QImage inked(const QImage& image, const std::vector<Mark>& marks, const QRectF& region);

}  // namespace island::capture
