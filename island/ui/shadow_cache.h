#pragma once

// The blurred shadow of a view's content, kept between frames. A frame whose content has the alpha it had
// draws the kept blur, moved by whole device pixels when the view moved by that much; a frame that changes
// part of the content blurs again only as far as the blur around the change reaches. Either way the pixels
// are those a fresh blur of the whole content gives.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTransform>
#include <cstddef>
#include <memory>
#include <optional>

namespace island::ui {

// An image whose buffer stays between frames: reshaped to a size its buffer holds, it allocates nothing
// (a fresh image of a few hundred kilobytes costs a page fault every few pages it touches).
class KeptImage {
  public:
    // The pixels are undefined after a reshape.
    QImage& reshape(QSize size, QImage::Format format);
    QImage& image() { return image_; }
    const QImage& image() const { return image_; }
    void release();

  private:
    std::unique_ptr<uchar[]> buffer_;
    size_t capacity_ = 0;
    QImage image_;
};

class ShadowCache {
  public:
    // What the blur depends on besides the content's alpha: its colour and its sigma in device pixels.
    struct Look {
        QColor color;
        double sigma = 0;
        bool operator==(const Look&) const = default;
    };

    bool isEmpty() const { return tinted_.image().isNull(); }
    void clear();

    // How far, in whole device pixels, content drawn under `transform` lies from where it lay under the
    // transform of the kept blur, when the two differ by that translation alone and `look` is the kept one.
    std::optional<QPoint> alignedWith(const QTransform& transform, const Look& look) const;

    // Blurs the alpha of `layer`, the content drawn over all of `rect` (device pixels: the content's reach
    // around its bounds, within the device), and keeps it. `bounds` is that reach before the device cut it.
    void make(const QImage& layer, const QRect& rect, const QRect& bounds, const QTransform& transform,
              const Look& look);

    // Whether `layer`, drawn at `at` (device pixels) under the kept transform, has the alpha kept there.
    bool sameAlpha(const QImage& layer, QPoint at) const;

    // Whether the content's alpha kept over `area` (device pixels under the kept transform) is full
    // throughout: what the content draws there hides the shadow beneath.
    bool opaqueOver(const QRect& area) const;

    // Follows a drawing of part of the content under `transform` (aligned with the kept one): `layer` lies at
    // `layerRect` and its alpha is the content's over `exact`; elsewhere the content has the alpha it had.
    // `rect` and `bounds` are as for make, now. Blurs again around the pixels whose alpha changed and the
    // pixels new to `rect`. False, and empty, when it would need pixels it does not know (the content moved
    // out from beyond the device's edge outside `exact`).
    bool update(const QImage& layer, const QRect& layerRect, const QRect& exact, const QRect& rect,
                const QRect& bounds, const QTransform& transform);

    // The blurred shadow in the colour, not yet moved by the shadow's offset, over rect().
    const QImage& tinted() const { return tinted_.image(); }
    QRect rect() const { return rect_; }
    // How many pixels the last make or update blurred (a region read around them included).
    qsizetype blurredPixels() const { return blurred_; }

  private:
    // Blurs the kept alpha again over `area` (device pixels) into the tinted image.
    void blurAgain(const QRect& area);

    QTransform transform_;
    Look look_;
    QRgb premultiplied_ = 0;
    QRect rect_;
    QRect bounds_;
    KeptImage alpha_;  // the content's alpha over rect_
    KeptImage tinted_;
    // Spare buffers for when rect_ changes size: the pixels kept are copied across, then the two swap.
    KeptImage spareAlpha_;
    KeptImage spareTinted_;
    qsizetype blurred_ = 0;
};

// The shadow of `layer` alone, blurred and tinted into `tinted` (ARGB32 premultiplied, the layer's size).
void blurShadow(const QImage& layer, const ShadowCache::Look& look, QImage& tinted);

}  // namespace island::ui
