/*
 * Draws a scroll view's content into a retained image and copies that image to the window. Each
 * draw first works out how far the content's origin moved in device pixels since the last one,
 * then keeps, shifts or discards the old pixels. It repaints the part that is both stale and
 * inside the damage, and blits the damaged part. Shown rows and stored rows differ by a ring
 * offset, so painting and blitting both go through the same band splitter. The remembered origin,
 * scale and opacity must always describe what the image holds.
 */
#include "island/ui/scroll_layer.h"

#include <QPainter>
#include <cmath>
#include <cstring>

#include "island/ui/layer.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

// A layer larger than this many times the window (a scroll view offered its content's whole length) is not
// kept: the content is drawn directly.
constexpr double largestLayer = 4;

// The tolerance absorbs rounding in the transforms: a move of 73.9999999 counts as 74 pixels.
bool whole(double value) {
    return std::abs(value - std::round(value)) < 1e-6;
}

// Rounds outwards, so a pixel the rectangle only partly covers is included in the damage.
QRect deviceRect(const QTransform& deviceFromRoot, const QRectF& root, const QRect& layerArea) {
    return deviceFromRoot.mapRect(root).toAlignedRect().translated(-layerArea.topLeft());
}

}  // namespace

// A shift as large as the image leaves it untouched, since no pixel would survive. With a width of
// 10 and by.x() of 3, each row copies 7 pixels from column 0 to column 3; memmove is needed
// because those spans overlap when the row stays the same.
void scrollImage(QImage& image, QPoint by) {
    const int width = image.width();
    const int height = image.height();
    if (by.isNull() || std::abs(by.x()) >= width || std::abs(by.y()) >= height) return;
    const int bytesPerPixel = image.depth() / 8;
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits();
    // Rows are read before they are written over: bottom up when moving down, top down when moving up.
    const int rows = height - std::abs(by.y());
    const size_t span = size_t(width - std::abs(by.x())) * size_t(bytesPerPixel);
    const int fromX = std::max(0, -by.x());
    const int toX = std::max(0, by.x());
    for (int i = 0; i < rows; ++i) {
        int to = by.y() > 0 ? height - 1 - i : i;
        int from = to - by.y();
        std::memmove(bits + to * stride + toX * bytesPerPixel, bits + from * stride + fromX * bytesPerPixel,
                     span);
    }
}

bool ScrollLayer::draw(Renderer& renderer, const Element& scrollView, const QRegion* changed,
                       const std::function<void(Renderer&)>& content) {
    QPainter& painter = renderer.painter;
    const QTransform outer = painter.transform();
    if (outer.type() > QTransform::TxScale) return false;
    bool invertible = false;
    const QTransform rootToLayout = Tree::transformOf(scrollView).inverted(&invertible);
    if (!invertible) return false;
    // Qt applies the left factor first: root to layout, then layout to device.
    const QTransform deviceFromRoot = rootToLayout * outer;

    const QRectF viewport = outer.mapRect(scrollView.frame);
    const QRect area = viewport.toAlignedRect();
    const QRectF window = deviceFromRoot.mapRect(QRectF(QPointF(0, 0), renderer.tree.size()));
    if (area.isEmpty() ||
        double(area.width()) * area.height() > largestLayer * std::max(1.0, window.width() * window.height()))
        return false;

    const QRect full(QPoint(0, 0), area.size());
    const QPointF fraction = viewport.topLeft() - QPointF(area.topLeft());
    const QPointF origin = outer.map(-scrollView.contentOffset) - QPointF(area.topLeft());
    const QTransform scale = QTransform::fromScale(outer.m11(), outer.m22());
    const QPointF moved = origin - contentOrigin_;
    // Opacity is part of the test because it is baked into the stored pixels.
    const bool kept = !image_.isNull() && image_.size() == area.size() && scale == scale_ &&
                      opacity_ == renderer.opacity && fraction == viewportFraction_ && whole(moved.x()) &&
                      whole(moved.y());
    if (!kept) {
        if (image_.size() != area.size()) image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        invalid_ = full;
        firstRow_ = 0;
    } else if (QPoint by(int(std::round(moved.x())), int(std::round(moved.y()))); !by.isNull()) {
        // Rows move by turning the ring; only a sideways move shifts the pixels within each row.
        scrollImage(image_, {by.x(), 0});
        // Moving the content up 74 pixels in a layer 880 high takes the first row from 0 to 74.
        // Moving it down 74 from 0 gives -74, which the added height turns into 806, as % keeps
        // the sign in C++.
        firstRow_ = ((firstRow_ - by.y()) % full.height() + full.height()) % full.height();
        QRegion stillValid = QRegion(full) - invalid_;
        // Valid pixels travel with the content; whatever they no longer cover, such as the strip
        // scrolled in, becomes invalid.
        invalid_ = QRegion(full) - stillValid.translated(by).intersected(full);
    }
    scale_ = scale;
    opacity_ = renderer.opacity;
    viewportFraction_ = fraction;
    contentOrigin_ = origin;

    // What this drawing shows of the layer, and what of that must be drawn again first.
    const QRegion shown =
        renderer.dirty ? QRegion(deviceRect(deviceFromRoot, *renderer.dirty, area)) & full : QRegion(full);
    QRegion stale = invalid_;
    if (!renderer.dirty || !changed) {
        stale = shown;
    } else {
        for (const QRect& rect : *changed) stale |= deviceRect(deviceFromRoot, rect, area);
    }
    const QRegion paint = stale & shown;
    // Invalid pixels within the shown part are painted below; those outside stay marked until a
    // later draw reaches them.
    invalid_ -= shown;

    lastPainted_ = 0;
    if (!paint.isEmpty()) {
        QPainter layer(&image_);
        layer.setRenderHints(painter.renderHints());
        const QTransform inLayer = outer * QTransform::fromTranslate(-area.x(), -area.y());
        const QTransform rootFromLayer = inLayer.inverted() * Tree::transformOf(scrollView);
        for (const QRect& rect : paint) {
            lastPainted_ += qint64(rect.width()) * rect.height();
            forEachBand(rect, [&](const QRect& band, int shift) {
                const QRect stored = band.translated(0, shift);
                layer.resetTransform();
                layer.setOpacity(1);
                layer.setClipRect(stored);
                layer.setCompositionMode(QPainter::CompositionMode_Source);
                // Clears the old pixels first, otherwise translucent content would blend over what
                // was there.
                layer.fillRect(stored, Qt::transparent);
                layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
                layer.setTransform(inLayer * QTransform::fromTranslate(0, shift));
                layer.setClipRect(scrollView.frame, Qt::IntersectClip);
                layer.translate(-scrollView.contentOffset);
                layer.setOpacity(renderer.opacity);
                // The inner damage comes from the band as shown, without the ring shift, because
                // the content is culled by its place on screen.
                Renderer inner{layer, renderer.tree, renderer.opacity, rootFromLayer.mapRect(QRectF(band)),
                               renderer.lag};
                content(inner);
            });
        }
    }

    const QRect target = shown.boundingRect();
    if (!target.isEmpty()) {
        painter.save();
        painter.resetTransform();
        // The layer already carries the renderer's opacity, so applying it here would fade the
        // content twice.
        painter.setOpacity(1);
        forEachBand(target, [&](const QRect& band, int shift) {
            blit(painter, band.topLeft() + area.topLeft(), image_, band.translated(0, shift));
        });
        painter.restore();
    }
    return true;
}

// With 880 rows and a first row of 74, shown rows 0 to 805 are stored 74 further down, and rows
// 806 to 879 are stored at 0 to 73, a shift of -806.
void ScrollLayer::forEachBand(const QRect& rect, const std::function<void(const QRect&, int)>& visit) const {
    const int height = image_.height();
    const int wrap = height - firstRow_;  // the first row stored at the top of the image
    if (rect.top() < wrap) visit(rect & QRect(0, 0, image_.width(), wrap), firstRow_);
    if (rect.bottom() >= wrap) visit(rect & QRect(0, wrap, image_.width(), firstRow_), firstRow_ - height);
}

}  // namespace island::ui
