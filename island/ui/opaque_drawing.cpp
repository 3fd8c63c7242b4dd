#include "island/ui/opaque_drawing.h"

#include <QImage>
#include <QPainter>

#include "island/ui/layer.h"
#include "island/ui/node_helpers.h"
#include "island/ui/paint_area.h"

namespace island::ui {
namespace {

bool opaqueThroughout(const QImage& image, const QRect& area) {
    const int left = area.left();
    const int width = area.width();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + left;
        // And-ed along the row rather than tested pixel by pixel, so the loop vectorizes.
        uint all = 0xff;
        for (int x = 0; x < width; ++x) all &= row[x] >> 24;
        if (all != 0xff) return false;
    }
    return true;
}

}  // namespace

bool drawChildrenOpaque(Element& self, Renderer& renderer, const QRect& area) {
    QPainter& painter = renderer.painter;
    // Drawn at less than full opacity, or composed otherwise, the content would let what is under it show.
    QImage* image = plainImageDevice(painter, renderer.opacity);
    if (!image || area.isEmpty() || !image->rect().contains(area)) return false;
    const QTransform transform = painter.transform();
    if (!childrenCover(self, {transform, area, renderer})) return false;

    // A child drawn over the fill may still take its alpha away (a canvas drawing with a composition mode
    // of its own): what lies there now is put back if it did.
    LayerImage lent(area.size(), QImage::Format_ARGB32_Premultiplied);
    QImage& before = lent.image();
    copyPixels(*image, area, before);

    drawChildrenWithin(self, renderer, area);
    if (opaqueThroughout(*image, area)) return true;

    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    blit(painter, area.topLeft(), before);
    painter.restore();
    return false;
}

}  // namespace island::ui
