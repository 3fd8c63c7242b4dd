#include "island/ui/paint_area.h"

#include <QPaintDevice>

namespace island::ui {

QRect paintableArea(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    if (!device) return {};
    QRect area(0, 0, device->width(), device->height());
    if (painter.hasClipping())
        area &= painter.transform().mapRect(painter.clipBoundingRect()).toAlignedRect();
    return area;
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

}  // namespace island::ui
