#include "island/ui/translucent_paint.h"

#include <QImage>
#include <QPaintEngine>
#include <algorithm>
#include <cmath>

#include "island/ui/layer.h"

namespace island::ui {
namespace {

// Below this many device rows a fill seldom has the spans that Qt spreads, and the buffer would cost more
// than it saves.
constexpr int rowsWorthABuffer = 24;

bool rasterImage(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image) return false;
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    return static_cast<const QImage*>(device)->format() == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

double strokeReach(const QPen& pen) {
    const double width = std::max(pen.widthF(), 1.0);
    double reach = width / 2 * (pen.capStyle() == Qt::SquareCap ? std::sqrt(2.0) : 1);
    // A mitre runs on to its limit, counted in pen widths from the corner.
    if (pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin)
        reach = std::max(reach, pen.miterLimit() * width);
    return reach + 1;
}

void paintTranslucent(QPainter& painter, const QColor& color, const QRectF& reach,
                      const std::function<void(QPainter&, const QColor&)>& paint) {
    const double alpha = color.alphaF() * painter.opacity();
    if (alpha <= 0) return;
    if (alpha >= 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !rasterImage(painter)) {
        paint(painter, color);
        return;
    }
    const QTransform transform = painter.transform();
    // A pixel more on each side: antialiasing touches the pixels an edge passes through.
    QRect deviceRect = transform.mapRect(reach).toAlignedRect().adjusted(-1, -1, 1, 1);
    // Decided by the whole drawing, never by the part clipped: a part drawn again alone (damage) must
    // round as the whole drawing did.
    if (deviceRect.height() < rowsWorthABuffer) {
        paint(painter, color);
        return;
    }
    if (painter.hasClipping()) deviceRect &= transform.mapRect(painter.clipBoundingRect()).toAlignedRect();
    deviceRect &= QRect(0, 0, painter.device()->width(), painter.device()->height());
    if (deviceRect.isEmpty()) return;
    LayerImage lent(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
    QImage& buffer = lent.image();
    buffer.fill(Qt::transparent);
    {
        QPainter inner(&buffer);
        inner.setRenderHints(painter.renderHints());
        // Moved by whole pixels, the outline covers each pixel as it would on the device.
        inner.setTransform(transform * QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y()));
        QColor opaque = color;
        opaque.setAlpha(255);
        paint(inner, opaque);
    }
    const double opacity = painter.opacity();
    painter.setOpacity(alpha);
    blit(painter, deviceRect.topLeft(), buffer);
    painter.setOpacity(opacity);
}

}  // namespace island::ui
