#pragma once

// The pixels of a scroll view's content as last drawn, kept from frame to frame so that a scroll moves them
// instead of drawing every visible row again.

#include <QImage>
#include <QRegion>
#include <QTransform>
#include <functional>

#include "island/ui/node.h"

namespace island::ui {

// Holds the content of one scroll view at device resolution over its visible rectangle, drawn on a
// transparent layer and then composited where the content would have been drawn. Every drawing of the
// scroll view goes through such a layer, so a repaint of a part of it and a drawing of the whole give the
// same pixels.
//
// A kept layer (the one the tree keeps while it paints a pass's damage) remembers where the content stood.
// When the content has since moved by whole device pixels, its pixels move by as much and only what
// scrolled in, and what the pass changed, is drawn again; any other move (a fraction of a pixel, a new
// scale, opacity or size) draws it all again. The rows are a ring: a vertical scroll turns it instead of
// copying the image, so a scroll frame touches only the rows it draws.
class ScrollLayer {
  public:
    // Draws `content` (which draws in the layout coordinates of the scroll view, already translated by
    // `contentOffset`) clipped to `viewport` (the scroll view's frame), through the layer. `changed` holds
    // where (root coordinates) the content may differ from what the layer holds; null means anywhere the
    // renderer's damage reaches. Answers false, having drawn nothing, when the painter's transform rotates
    // or shears, or the viewport is far larger than the window: then the caller draws directly.
    bool draw(Renderer& renderer, const Element& scrollView, const QRegion* changed,
              const std::function<void(Renderer&)>& content);

    // The device pixels the last draw painted into the layer (the rest it moved or kept).
    qint64 lastPainted() const { return lastPainted_; }

  private:
    // Calls `visit` with the parts of `rect` (layer rows as shown) that are stored contiguously, and how far
    // down the image each is stored.
    void forEachBand(const QRect& rect, const std::function<void(const QRect&, int)>& visit) const;

    QImage image_;
    int firstRow_ = 0;  // where the layer's top row is stored in the image
    // Where the pixels stand: the scale and opacity they were drawn at, the viewport's place within the
    // first device pixel of the layer and the content's origin relative to the layer.
    QTransform scale_;
    double opacity_ = -1;
    QPointF viewportFraction_;
    QPointF contentOrigin_;
    // Layer pixels that hold nothing valid yet (scrolled in but not drawn because no damage reached them).
    QRegion invalid_;
    qint64 lastPainted_ = 0;
};

// Moves the pixels of `image` by `by` whole pixels in place; what moves in from outside keeps its old
// pixels (the caller draws it again).
void scrollImage(QImage& image, QPoint by);

}  // namespace island::ui
