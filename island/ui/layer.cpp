#include "island/ui/layer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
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

// One box pass along rows: each pixel becomes the mean of the `2 radius + 1` pixels around it (zero
// outside the image).
void boxRows(const QImage& source, QImage& target, int radius) {
    int width = source.width();
    // The mean by a multiplication: a division per pixel would cost more than the rest of the pass.
    const uint32_t scale = (1u << 24) / uint32_t(2 * radius + 1);
    for (int y = 0; y < source.height(); ++y) {
        const uchar* in = source.constScanLine(y);
        uchar* out = target.scanLine(y);
        int sum = 0;
        for (int i = 0; i <= std::min(radius, width - 1); ++i) sum += in[i];
        for (int x = 0; x < width; ++x) {
            out[x] = uchar((uint32_t(sum) * scale + (1u << 23)) >> 24);
            int enter = x + radius + 1;
            int leave = x - radius;
            if (enter < width) sum += in[enter];
            if (leave >= 0) sum -= in[leave];
        }
    }
}

// The same along columns, a whole row of running sums at a time so memory is read in order.
void boxColumns(const QImage& source, QImage& target, int radius, std::vector<int>& sums) {
    int width = source.width();
    int height = source.height();
    const uint32_t scale = (1u << 24) / uint32_t(2 * radius + 1);
    sums.assign(size_t(width), 0);
    for (int i = 0; i <= std::min(radius, height - 1); ++i) {
        const uchar* row = source.constScanLine(i);
        for (int x = 0; x < width; ++x) sums[size_t(x)] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        uchar* out = target.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = uchar((uint32_t(sums[size_t(x)]) * scale + (1u << 23)) >> 24);
        int enter = y + radius + 1;
        int leave = y - radius;
        if (enter < height) {
            const uchar* row = source.constScanLine(enter);
            for (int x = 0; x < width; ++x) sums[size_t(x)] += row[x];
        }
        if (leave >= 0) {
            const uchar* row = source.constScanLine(leave);
            for (int x = 0; x < width; ++x) sums[size_t(x)] -= row[x];
        }
    }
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

void withLayer(Renderer& renderer, const Element& element, const QRectF& bounds,
               const std::function<void(Renderer&)>& content,
               const std::function<void(QImage&, const QRect&)>& composite, double reach) {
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
    if (deviceRect.isEmpty()) return;

    LayerImage lent(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
    QImage& layer = lent.image();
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

int blurReach(double sigma) {
    if (sigma < 0.2) return 0;
    int reach = 0;
    for (int size : boxes(sigma)) reach += std::max(0, (size - 1) / 2);
    return reach;
}

void blurAlpha(QImage& image, double sigma) {
    if (sigma < 0.2 || image.isNull()) return;
    LayerImage lent(image.size(), QImage::Format_Alpha8);
    QImage& scratch = lent.image();
    std::vector<int> sums;
    for (int size : boxes(sigma)) {
        int radius = (size - 1) / 2;
        if (radius <= 0) continue;
        boxRows(image, scratch, radius);
        boxColumns(scratch, image, radius, sums);
    }
}

}  // namespace island::ui
