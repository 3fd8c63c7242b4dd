#pragma once

#include <QImage>
#include <QPainter>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "island/ui/blur.h"
#include "island/ui/node.h"

namespace island::ui {

// The rectangle (in the layout coordinates the element is drawn in) that an element's drawing may cover,
// its descendants' offsets, scales, rotations and shadows included.
QRectF visualBounds(const Element& element);

// Draws `content` into an offscreen layer over `bounds` (the layout coordinates `element` is drawn in, as
// the painter's transform takes them) at the painter's device resolution and hands the layer to
// `composite`, which draws it. `deviceRect` is where the layer sits in device pixels. Nothing happens when
// the bounds fall outside the device. While only a damaged area is redrawn, the layer covers only that area
// and `reach` around it (how far the composite reads from, such as a blur's radius), so a small change costs
// a small layer. The damage is in root coordinates: inside a scroll view or an offset the two differ.
void withLayer(Renderer& renderer, const Element& element, const QRectF& bounds,
               const std::function<void(Renderer&)>& content,
               const std::function<void(QImage& layer, const QRect& deviceRect)>& composite,
               double reach = 0);

// As `withLayer`, but the layer starts as a copy of the pixels of `device` (the painter's device, an ARGB32
// premultiplied image) it covers rather than clear: content drawn into it lands on the pixels it would land on
// drawn straight onto the device, and text blended onto an opaque fill comes out as it does there.
void withLayerOverDevice(Renderer& renderer, const Element& element, const QRectF& bounds,
                         const QImage& device, const std::function<void(Renderer&)>& content,
                         const std::function<void(QImage& layer, const QRect& deviceRect)>& composite);

// Where a layer `withLayer` makes for the same arguments lies on the painter's device (empty when it would
// make none), and the damage, in root coordinates, its content is drawn for.
struct LayerArea {
    QRect deviceRect;
    std::optional<QRectF> dirty;
};
LayerArea layerArea(const Renderer& renderer, const Element& element, const QRectF& bounds, double reach = 0);

// Lays `image` (or its `source` part) down with its top left at device pixel `at`, under the painter's
// clip, opacity and composition but not its transform. Pixel for pixel, Qt's plain blend serves: with
// smooth pixmap transforms on, even an untransformed image takes the span path, which Qt spreads over its
// thread pool past 96 rows at a cost to the main thread of several times the blend.
void blit(QPainter& painter, QPoint at, const QImage& image, const QRect& source = {});

// Runs `draw`, which draws with `painter` within `deviceRect` (device pixels), once for each band of a few
// rows under a clip to the band: Qt 6.4's raster engine spreads a drawing of 96 spans or more (a transformed
// image, a row or more each) over its thread pool and waits, which costs more than the drawing; a band has too
// few spans to be spread. The clip cuts whole pixels, so every pixel is drawn as it would be at once.
void inBands(QPainter& painter, const QRect& deviceRect, const std::function<void()>& draw);

// Copies `area` of `from` into the top left of `into`, pixel for pixel; both hold 32 bits a pixel and `into` is
// at least as large as `area`.
void copyPixels(const QImage& from, const QRect& area, QImage& into);

// An image whose pixels are lent from buffers kept between frames: a frame needs about the layers the last
// one did, and a fresh large image costs a page fault for every few pages it touches. The pixels are
// undefined until drawn or filled. The image is valid while the LayerImage lives and must not be kept
// beyond it (copies of it share the lent pixels). Main thread only, as all drawing.
class LayerImage {
  public:
    LayerImage(QSize size, QImage::Format format);
    ~LayerImage();
    LayerImage(const LayerImage&) = delete;
    LayerImage& operator=(const LayerImage&) = delete;

    QImage& image() { return image_; }

  private:
    std::unique_ptr<uchar[]> buffer_;
    size_t capacity_ = 0;
    QImage image_;
};

}  // namespace island::ui
