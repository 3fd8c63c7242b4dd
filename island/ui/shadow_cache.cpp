#include "island/ui/shadow_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "island/ui/layer.h"

namespace island::ui {
namespace {

qsizetype bytesPerLine(int width, QImage::Format format) {
    // Rows start on four-byte boundaries, as QImage's own do.
    return ((qsizetype(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32) * 4;
}

void copyPixels(const QImage& from, const QRect& source, QImage& to, QPoint at) {
    const int bytes = source.width() * from.depth() / 8;
    if (bytes <= 0) return;
    for (int y = 0; y < source.height(); ++y) {
        std::memcpy(to.scanLine(at.y() + y) + at.x() * to.depth() / 8,
                    from.constScanLine(source.y() + y) + source.x() * from.depth() / 8, size_t(bytes));
    }
}

void clearPixels(QImage& image, const QRect& area) {
    const int bytes = area.width() * image.depth() / 8;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memset(image.scanLine(y) + area.x() * image.depth() / 8, 0, size_t(bytes));
}

// Writes the alpha of `layer` (ARGB32 premultiplied) over `source` into `alpha` (Alpha8) at `at`.
void copyAlpha(const QImage& layer, const QRect& source, QImage& alpha, QPoint at) {
    // The size in locals: the stores through `out` could alias `source`, which would keep the loop scalar.
    const int width = source.width();
    const int height = source.height();
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(source.y() + y)) + source.x();
        uchar* out = alpha.scanLine(at.y() + y) + at.x();
        for (int x = 0; x < width; ++x) out[x] = uchar(in[x] >> 24);
    }
}

// The colour times an alpha, rounded as the raster engine's DestinationIn rounds it, so a shadow tinted
// here has the pixels one tinted by QPainter had.
inline QRgb multiply(QRgb x, uint a) {
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// Tints `blurred` (Alpha8) over `source` into `tinted` (ARGB32 premultiplied) at `at`.
void tint(const QImage& blurred, const QRect& source, QRgb premultiplied, QImage& tinted, QPoint at) {
    const int width = source.width();
    const int height = source.height();
    for (int y = 0; y < height; ++y) {
        const uchar* in = blurred.constScanLine(source.y() + y) + source.x();
        auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(at.y() + y)) + at.x();
        for (int x = 0; x < width; ++x) out[x] = multiply(premultiplied, in[x]);
    }
}

// Takes the alpha of `layer` (whose pixel (0, 0) lies at `layerAt`) over `area` into `alpha` (whose pixel
// (0, 0) lies at `alphaAt`), all in device pixels; answers the bounding box of the pixels that changed.
QRect takeAlpha(const QImage& layer, QPoint layerAt, QImage& alpha, QPoint alphaAt, const QRect& area) {
    int left = area.right() + 1;
    int right = area.left() - 1;
    int top = area.bottom() + 1;
    int bottom = area.top() - 1;
    const int width = area.width();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* now =
            reinterpret_cast<const QRgb*>(layer.constScanLine(y - layerAt.y())) + (area.left() - layerAt.x());
        uchar* was = alpha.scanLine(y - alphaAt.y()) + (area.left() - alphaAt.x());
        // Differences are or-ed along the row rather than tested pixel by pixel, so the loop vectorizes;
        // only a row that changed is looked at again.
        uint differs = 0;
        for (int x = 0; x < width; ++x) differs |= uint(was[x]) ^ (now[x] >> 24);
        if (!differs) continue;
        int first = 0;
        while (uint(was[first]) == now[first] >> 24) ++first;
        int last = width - 1;
        while (uint(was[last]) == now[last] >> 24) --last;
        for (int x = first; x <= last; ++x) was[x] = uchar(now[x] >> 24);
        left = std::min(left, area.left() + first);
        right = std::max(right, area.left() + last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return left <= right ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

// The bounding box (device pixels) of the pixels of `alpha` (at `at`) over `area` that are not clear.
QRect opaquePart(const QImage& alpha, QPoint at, const QRect& area) {
    int left = area.right() + 1;
    int right = area.left() - 1;
    int top = area.bottom() + 1;
    int bottom = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* row = alpha.constScanLine(y - at.y()) + (area.left() - at.x());
        int first = 0;
        while (first < area.width() && !row[first]) ++first;
        if (first == area.width()) continue;
        int last = area.width() - 1;
        while (!row[last]) --last;
        left = std::min(left, area.left() + first);
        right = std::max(right, area.left() + last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return left <= right ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

QRgb premultipliedOf(const QColor& color) {
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(color);
    return reinterpret_cast<const QRgb*>(one.constBits())[0];
}

}  // namespace

QImage& KeptImage::reshape(QSize size, QImage::Format format) {
    const qsizetype line = bytesPerLine(size.width(), format);
    const size_t bytes = size_t(line) * size_t(std::max(size.height(), 0));
    image_ = QImage();
    if (size.isEmpty()) return image_;
    if (bytes > capacity_) {
        // A little more than asked, so a shape that grows a row a frame does not allocate every frame.
        capacity_ = bytes + bytes / 4;
        buffer_ = std::make_unique_for_overwrite<uchar[]>(capacity_);
    }
    image_ = QImage(buffer_.get(), size.width(), size.height(), line, format);
    return image_;
}

void KeptImage::release() {
    image_ = QImage();
    buffer_.reset();
    capacity_ = 0;
}

void ShadowCache::clear() {
    alpha_.release();
    tinted_.release();
    spareAlpha_.release();
    spareTinted_.release();
    rect_ = {};
    bounds_ = {};
}

std::optional<QPoint> ShadowCache::alignedWith(const QTransform& transform, const Look& look) const {
    if (isEmpty() || !(look == look_)) return std::nullopt;
    const QTransform& kept = transform_;
    if (transform.m11() != kept.m11() || transform.m12() != kept.m12() || transform.m21() != kept.m21() ||
        transform.m22() != kept.m22() || transform.type() == QTransform::TxProject ||
        kept.type() == QTransform::TxProject)
        return std::nullopt;
    const double dx = transform.dx() - kept.dx();
    const double dy = transform.dy() - kept.dy();
    const double x = std::round(dx);
    const double y = std::round(dy);
    // Far below what the rasterizer resolves: the content lands on the same pixels, moved.
    constexpr double same = 1e-6;
    if (std::abs(dx - x) > same || std::abs(dy - y) > same) return std::nullopt;
    return QPoint(int(x), int(y));
}

void ShadowCache::make(const QImage& layer, const QRect& rect, const QRect& bounds,
                       const QTransform& transform, const Look& look) {
    transform_ = transform;
    look_ = look;
    premultiplied_ = premultipliedOf(look.color);
    rect_ = rect;
    bounds_ = bounds;
    QImage& alpha = alpha_.reshape(rect.size(), QImage::Format_Alpha8);
    tinted_.reshape(rect.size(), QImage::Format_ARGB32_Premultiplied);
    copyAlpha(layer, layer.rect(), alpha, {});
    blurred_ = 0;
    blurAgain(rect);
}

bool ShadowCache::sameAlpha(const QImage& layer, QPoint at) const {
    const QRect area(at, layer.size());
    if (!rect_.contains(area)) return false;
    const QImage& alpha = alpha_.image();
    // QImage's size is not inlined: read once, the row's loop vectorizes.
    const int width = layer.width();
    const int height = layer.height();
    for (int y = 0; y < height; ++y) {
        const uchar* was = alpha.constScanLine(at.y() - rect_.y() + y) + (at.x() - rect_.x());
        const auto* now = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        uint differs = 0;
        for (int x = 0; x < width; ++x) differs |= uint(was[x]) ^ (now[x] >> 24);
        if (differs) return false;
    }
    return true;
}

bool ShadowCache::opaqueOver(const QRect& area) const {
    if (area.isEmpty() || !rect_.contains(area)) return false;
    const QImage& alpha = alpha_.image();
    const int left = area.x() - rect_.x();
    const int width = area.width();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* row = alpha.constScanLine(y - rect_.y()) + left;
        // And-ed along the row rather than tested pixel by pixel, so the loop vectorizes.
        uint all = 0xff;
        for (int x = 0; x < width; ++x) all &= row[x];
        if (all != 0xff) return false;
    }
    return true;
}

bool ShadowCache::update(const QImage& layer, const QRect& layerRect, const QRect& exact, const QRect& rect,
                         const QRect& bounds, const QTransform& transform) {
    const std::optional<QPoint> shift = alignedWith(transform, look_);
    if (!shift) {
        clear();
        return false;
    }
    const QRect was = rect_.translated(*shift);
    const QRect wasBounds = bounds_.translated(*shift);
    const QRect taken = exact & rect & layerRect;
    // Pixels new to the rectangle hold what the content had there when it was kept: nothing, where that lay
    // outside its bounds; unknown where the device's edge cut it off, unless drawn now.
    const QRegion fresh = QRegion(rect) - QRegion(was);
    if (!((fresh & QRegion(wasBounds)) - QRegion(taken)).isEmpty()) {
        clear();
        return false;
    }
    blurred_ = 0;
    QRect differs;  // pixels whose alpha changed
    QRect unblurred;
    if (rect != was) {
        // Pixels that leave the rectangle count as clear from now on: where they were not, the blur
        // around them changes.
        for (const QRect& gone : QRegion(was) - QRegion(rect))
            differs |= opaquePart(alpha_.image(), was.topLeft(), gone);
        QImage& alpha = spareAlpha_.reshape(rect.size(), QImage::Format_Alpha8);
        QImage& tinted = spareTinted_.reshape(rect.size(), QImage::Format_ARGB32_Premultiplied);
        alpha.fill(0);
        const QRect both = rect & was;
        if (!both.isEmpty()) {
            copyPixels(alpha_.image(), both.translated(-was.topLeft()), alpha,
                       both.topLeft() - rect.topLeft());
            copyPixels(tinted_.image(), both.translated(-was.topLeft()), tinted,
                       both.topLeft() - rect.topLeft());
        }
        // Past the bounds the content had, nothing lay within the blur's reach: the shadow there is clear
        // unless the content changed near it (found below). Within them, where the device cut it off, the
        // shadow was never worked out.
        for (const QRect& clear : fresh - QRegion(wasBounds))
            clearPixels(tinted, clear.translated(-rect.topLeft()));
        unblurred = (fresh & QRegion(wasBounds)).boundingRect();
        std::swap(alpha_, spareAlpha_);
        std::swap(tinted_, spareTinted_);
    }
    transform_ = transform;
    rect_ = rect;
    bounds_ = bounds;
    if (!taken.isEmpty())
        differs |= takeAlpha(layer, layerRect.topLeft(), alpha_.image(), rect.topLeft(), taken);
    const int reach = blurReach(look_.sigma);
    const QRect around = differs.isEmpty() ? QRect() : differs.adjusted(-reach, -reach, reach, reach) & rect;
    if (!around.isEmpty()) blurAgain(around);
    if (!(unblurred & rect).isEmpty()) blurAgain(unblurred & rect);
    return true;
}

void ShadowCache::blurAgain(const QRect& area) {
    const int reach = blurReach(look_.sigma);
    const QRect read = area.adjusted(-reach, -reach, reach, reach) & rect_;
    LayerImage lent(read.size(), QImage::Format_Alpha8);
    QImage& blurred = lent.image();
    copyPixels(alpha_.image(), read.translated(-rect_.topLeft()), blurred, {});
    blurAlpha(blurred, look_.sigma);
    tint(blurred, area.translated(-read.topLeft()), premultiplied_, tinted_.image(),
         area.topLeft() - rect_.topLeft());
    blurred_ += qsizetype(read.width()) * read.height();
}

void blurShadow(const QImage& layer, const ShadowCache::Look& look, QImage& tinted) {
    LayerImage lent(layer.size(), QImage::Format_Alpha8);
    QImage& blurred = lent.image();
    copyAlpha(layer, layer.rect(), blurred, {});
    blurAlpha(blurred, look.sigma);
    tint(blurred, blurred.rect(), premultipliedOf(look.color), tinted, {});
}

}  // namespace island::ui
