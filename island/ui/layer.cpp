#include "island/ui/layer.h"

#include <QPainter>
#include <cmath>

#include "island/ui/nodes.h"

namespace island::ui {
namespace {

void boundsOf(const Element& element, const QTransform& transform, QRectF& out) {
    if (!element.placed) return;
    QTransform inner = transform;
    switch (element.kind()) {
        case NodeKind::offset:
        case NodeKind::scale:
        case NodeKind::rotation:
            inner = element.as<TransformNode>().transform(element.frame) * transform;
            break;
        default:
            break;
    }
    double margin = element.node->drawingMargin();
    out |= transform.mapRect(element.frame.adjusted(-margin, -margin, margin, margin));
    for (const Element* child : element.children) boundsOf(*child, inner, out);
}

// Box sizes for three passes approximating a gaussian of `sigma`.
std::array<int, 3> boxes(double sigma) {
    double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    int upper = lower + 2;
    double m =
        std::round((12 * sigma * sigma - 3 * lower * lower - 4 * 3 * lower - 3 * 3) / (-4 * lower - 4));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i) sizes[i] = i < m ? lower : upper;
    return sizes;
}

void boxPass(const uchar* source, uchar* target, int count, int stride, int radius) {
    if (radius <= 0) {
        for (int i = 0; i < count; ++i) target[i * stride] = source[i * stride];
        return;
    }
    int window = 2 * radius + 1;
    int sum = 0;
    auto at = [&](int i) { return i < 0 || i >= count ? 0 : int(source[i * stride]); };
    for (int i = -radius; i <= radius; ++i) sum += at(i);
    for (int i = 0; i < count; ++i) {
        target[i * stride] = uchar((sum + window / 2) / window);
        sum += at(i + radius + 1) - at(i - radius);
    }
}

}  // namespace

QRectF visualBounds(const Element& element) {
    QRectF out;
    boundsOf(element, QTransform(), out);
    return out;
}

void withLayer(Renderer& renderer, const QRectF& bounds, const std::function<void(Renderer&)>& content,
               const std::function<void(QImage&, const QRect&)>& composite) {
    QPainter& painter = renderer.painter;
    QRectF mapped = painter.transform().mapRect(bounds);
    QPaintDevice* device = painter.device();
    QRect deviceRect = mapped.toAlignedRect();
    if (device) deviceRect &= QRect(0, 0, device->width(), device->height());
    if (deviceRect.isEmpty()) return;

    QImage layer(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        inner.setRenderHints(painter.renderHints());
        inner.setTransform(painter.transform() * QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y()));
        Renderer nested{inner, renderer.tree, 1, renderer.dirty};
        content(nested);
    }
    composite(layer, deviceRect);
}

void blurAlpha(QImage& image, double sigma) {
    if (sigma < 0.2 || image.isNull()) return;
    int width = image.width();
    int height = image.height();
    QImage scratch(image.size(), QImage::Format_Alpha8);
    for (int radius2 : boxes(sigma)) {
        int radius = (radius2 - 1) / 2;
        for (int y = 0; y < height; ++y)
            boxPass(image.constScanLine(y), scratch.scanLine(y), width, 1, radius);
        int stride = int(image.bytesPerLine());
        for (int x = 0; x < width; ++x)
            boxPass(scratch.constBits() + x, image.bits() + x, height, stride, radius);
    }
}

}  // namespace island::ui
