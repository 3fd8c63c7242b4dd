#include "island/ui/clip_drawing.h"

#include <QImage>
#include <QPainter>

#include "island/ui/layer.h"
#include "island/ui/node_helpers.h"
#include "island/ui/paint_area.h"

namespace island::ui {
namespace {

// The coverage of `path`, drawn with `transform`, over `deviceRect` of the device, as the alpha of `coverage`.
void drawCoverage(QImage& coverage, const QRect& deviceRect, const QPainterPath& path,
                  const QTransform& transform, bool antialiased) {
    coverage.fill(Qt::transparent);
    QPainter mask(&coverage);
    mask.setRenderHint(QPainter::Antialiasing, antialiased);
    mask.setTransform(transform * QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y()));
    mask.fillPath(path, Qt::black);
}

// Keeps what of `layer` (covering `deviceRect` of the device) lies inside `path`, drawn with `transform`.
void clipLayer(QImage& layer, const QRect& deviceRect, const QPainterPath& path, const QTransform& transform,
               bool antialiased) {
    // Composition only touches what the source covers, so the clip goes in as a whole-layer image.
    LayerImage lent(layer.size(), QImage::Format_ARGB32_Premultiplied);
    drawCoverage(lent.image(), deviceRect, path, transform, antialiased);
    QPainter combine(&layer);
    combine.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    combine.drawImage(0, 0, lent.image());
}

// Each channel of `over` weighted by `weight` and of `under` by 255 - `weight`, out of 255 and rounded: `over`
// itself at 255 and `under` at 0. Two channels at a time, each in 16 bits of its own.
inline QRgb mix(QRgb over, QRgb under, uint weight) {
    const uint rest = 255 - weight;
    uint low = (over & 0xff00ff) * weight + (under & 0xff00ff) * rest;
    low = ((low + ((low >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint high = ((over >> 8) & 0xff00ff) * weight + ((under >> 8) & 0xff00ff) * rest;
    high = (high + ((high >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return high | low;
}

// Turns `layer` (drawn over a copy of `device` at `deviceRect`) into what the device holds once the layer
// replaces it where `coverage` covers: the device where it covers nothing, the layer where it covers all, and
// in between their mix. The content drawn over the copy already holds what lies beneath it, so what lies
// beneath counts once, however translucent.
void mixThrough(QImage& layer, const QImage& device, const QRect& deviceRect, const QImage& coverage) {
    const int width = deviceRect.width();
    for (int y = 0; y < deviceRect.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(layer.scanLine(y));
        const auto* under =
            reinterpret_cast<const QRgb*>(device.constScanLine(deviceRect.top() + y)) + deviceRect.left();
        const auto* mask = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint weight = qAlpha(mask[x]);
            if (weight == 255) continue;
            out[x] = weight == 0 ? under[x] : mix(out[x], under[x], weight);
        }
    }
}

}  // namespace

void drawClipped(Element& self, Renderer& renderer, const QPainterPath& path, bool antialiased) {
    QPainter& painter = renderer.painter;
    const QTransform transform = painter.transform();
    const QRectF bounds = path.boundingRect();
    // A rotation or shear maps the device's pixel grid onto the layer's differently from the device's own.
    const bool plainTransform = transform.type() <= QTransform::TxScale;
    const QImage* device = plainTransform ? plainImageDevice(painter, renderer.opacity) : nullptr;
    if (!device) {
        // A clip shape larger than the view (a negative inset) lets the content spill out as far as it reaches.
        withLayer(
            renderer, self, bounds, [&](Renderer& inner) { drawChildren(self, inner); },
            [&](QImage& layer, const QRect& deviceRect) {
                // A redraw away from the rounded corners (a hovered row) needs no mask.
                if (!coversWhole(path, transform, deviceRect))
                    clipLayer(layer, deviceRect, path, transform, antialiased);
                blit(painter, deviceRect.topLeft(), layer);
            });
        return;
    }
    const QRect area = layerArea(renderer, self, bounds).deviceRect & paintableArea(painter);
    if (area.isEmpty()) return;
    if (coversWhole(path, transform, area)) {
        // Away from the shape's edge (a spinner's tick deep inside a rounded card) the shape clips nothing.
        drawChildrenWithin(self, renderer, area);
        return;
    }
    withLayerOverDevice(
        renderer, self, bounds, *device, [&](Renderer& inner) { drawChildren(self, inner); },
        [&](QImage& layer, const QRect& deviceRect) {
            LayerImage lent(layer.size(), QImage::Format_ARGB32_Premultiplied);
            drawCoverage(lent.image(), deviceRect, path, transform, antialiased);
            mixThrough(layer, *device, deviceRect, lent.image());
            // Under the painter's clip the layer replaces what it was copied from.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            blit(painter, deviceRect.topLeft(), layer);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        });
}

}  // namespace island::ui
