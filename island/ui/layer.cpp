#include "island/ui/layer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "island/ui/nodes.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

// The buffers LayerImage lends, kept between frames up to a bound: a whole frame of a card with a shadow
// and a rounded clip needs three window-sized layers at once.
struct KeptBuffers {
    static constexpr size_t maxCount = 6;
    static constexpr size_t maxBytes = size_t(32) << 20;
    struct Buffer {
        std::unique_ptr<uchar[]> data;
        size_t capacity;
    };
    std::vector<Buffer> free;  // by capacity, smallest first

    Buffer take(size_t bytes) {
        auto fits = std::lower_bound(free.begin(), free.end(), bytes,
                                     [](const Buffer& buffer, size_t n) { return buffer.capacity < n; });
        if (fits == free.end()) return {std::make_unique_for_overwrite<uchar[]>(bytes), bytes};
        Buffer buffer = std::move(*fits);
        free.erase(fits);
        return buffer;
    }
    void give(Buffer buffer) {
        auto at = std::lower_bound(free.begin(), free.end(), buffer.capacity,
                                   [](const Buffer& kept, size_t n) { return kept.capacity < n; });
        free.insert(at, std::move(buffer));
        // The largest serve any smaller request, so the smallest go first.
        size_t total = 0;
        for (const Buffer& kept : free) total += kept.capacity;
        while (!free.empty() && (free.size() > maxCount || total > maxBytes)) {
            total -= free.front().capacity;
            free.erase(free.begin());
        }
    }
};

KeptBuffers& keptBuffers() {
    thread_local KeptBuffers buffers;
    return buffers;
}

void boundsOf(const Element& element, const QTransform& transform, QRectF& out) {
    if (!element.placed) return;
    const QTransform inner = contentTransform(element, transform);
    out |= transform.mapRect(element.node->reach(element));
    for (const Element* child : element.children) boundsOf(*child, inner, out);
}

}  // namespace

QRectF visualBounds(const Element& element) {
    if (!element.placed) return {};
    // Settling worked out what it covers on screen with everything inside; brought back into its own
    // coordinates, that bounds its drawing without a walk of its subtree (a list of thousands of rows).
    bool invertible = false;
    const QTransform back = Tree::transformOf(element).inverted(&invertible);
    if (invertible) return back.mapRect(element.covered.translated(element.lagAbove()));
    QRectF out;
    boundsOf(element, QTransform(), out);
    return out;
}

void copyPixels(const QImage& from, const QRect& area, QImage& into) {
    const size_t rowBytes = size_t(area.width()) * sizeof(QRgb);
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(into.scanLine(y), from.constScanLine(area.top() + y) + area.left() * sizeof(QRgb),
                    rowBytes);
}

void blit(QPainter& painter, QPoint at, const QImage& image, const QRect& source) {
    const QTransform saved = painter.transform();
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (source.isNull())
        painter.drawImage(at, image);
    else
        painter.drawImage(at, image, source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setTransform(saved);
}

void inBands(QPainter& painter, const QRect& deviceRect, const std::function<void()>& draw) {
    // Fewer than 96 spans even where antialiased edges and a clip split a row into several.
    constexpr int bandRows = 16;
    if (deviceRect.height() <= bandRows) {
        draw();
        return;
    }
    for (int top = deviceRect.top(); top <= deviceRect.bottom(); top += bandRows) {
        painter.save();
        const QTransform transform = painter.transform();
        painter.resetTransform();
        painter.setClipRect(QRect(deviceRect.left(), top, deviceRect.width(), bandRows), Qt::IntersectClip);
        painter.setTransform(transform);
        draw();
        painter.restore();
    }
}

LayerImage::LayerImage(QSize size, QImage::Format format) {
    if (size.isEmpty()) return;
    // Rows start on four-byte boundaries, as QImage's own do.
    qsizetype bytesPerLine =
        ((qsizetype(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32) * 4;
    KeptBuffers::Buffer buffer = keptBuffers().take(size_t(bytesPerLine) * size_t(size.height()));
    buffer_ = std::move(buffer.data);
    capacity_ = buffer.capacity;
    image_ = QImage(buffer_.get(), size.width(), size.height(), bytesPerLine, format);
}

LayerImage::~LayerImage() {
    image_ = QImage();
    if (buffer_) keptBuffers().give({std::move(buffer_), capacity_});
}

LayerArea layerArea(const Renderer& renderer, const Element& element, const QRectF& bounds, double reach) {
    QPainter& painter = renderer.painter;
    QRectF area = bounds;
    // The damage is in root coordinates, the bounds in the element's own: a scroll view's offset (or any
    // transform above) lies between them.
    const QTransform rootFromLayout = Tree::transformOf(element);
    std::optional<QRectF> dirty;
    if (renderer.dirty) {
        bool invertible = false;
        const QTransform layoutFromRoot = rootFromLayout.inverted(&invertible);
        if (invertible) {
            area &= layoutFromRoot.mapRect(renderer.dirty->adjusted(-reach, -reach, reach, reach));
            dirty = rootFromLayout.mapRect(area);
        } else {
            dirty = renderer.dirty;
        }
    }
    QRectF mapped = painter.transform().mapRect(area);
    QPaintDevice* device = painter.device();
    QRect deviceRect = mapped.toAlignedRect();
    if (device) deviceRect &= QRect(0, 0, device->width(), device->height());
    return {deviceRect, dirty};
}

namespace {

// `backdrop`, when given, is the painter's device: the layer starts as a copy of its pixels instead of clear.
void drawLayer(Renderer& renderer, const Element& element, const QRectF& bounds,
               const std::function<void(Renderer&)>& content,
               const std::function<void(QImage&, const QRect&)>& composite, double reach,
               const QImage* backdrop) {
    QPainter& painter = renderer.painter;
    const auto [deviceRect, dirty] = layerArea(renderer, element, bounds, reach);
    if (deviceRect.isEmpty()) return;

    LayerImage lent(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
    QImage& layer = lent.image();
    if (backdrop)
        copyPixels(*backdrop, deviceRect, layer);
    else
        layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        inner.setRenderHints(painter.renderHints());
        inner.setTransform(painter.transform() * QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y()));
        // Inside the layer everything it covers is drawn: the composite reads beyond the damage.
        Renderer nested{inner, renderer.tree, 1, dirty, renderer.lag};
        content(nested);
    }
    composite(layer, deviceRect);
}

}  // namespace

void withLayer(Renderer& renderer, const Element& element, const QRectF& bounds,
               const std::function<void(Renderer&)>& content,
               const std::function<void(QImage&, const QRect&)>& composite, double reach) {
    drawLayer(renderer, element, bounds, content, composite, reach, nullptr);
}

void withLayerOverDevice(Renderer& renderer, const Element& element, const QRectF& bounds,
                         const QImage& device, const std::function<void(Renderer&)>& content,
                         const std::function<void(QImage& layer, const QRect& deviceRect)>& composite) {
    drawLayer(renderer, element, bounds, content, composite, 0, &device);
}

}  // namespace island::ui
