#include "island/ui/scaled_shadow.h"

#include <cmath>

namespace island::ui {

void ScaledShadow::clear() {
    tinted_.release();
    content_ = {};
}

std::optional<QTransform> ScaledShadow::mapTo(const QTransform& transform, const Content& content,
                                              const QRect& shown) const {
    if (isEmpty() || content != content_) return std::nullopt;
    bool invertible = false;
    const QTransform back = transform_.inverted(&invertible);
    if (!invertible) return std::nullopt;
    const QTransform to = back * transform;
    // A blur scaled unevenly, turned or sheared is not the blur of the content so drawn.
    if (to.type() > QTransform::TxScale || to.m11() <= 0 || to.m22() <= 0 ||
        std::abs(to.m11() - to.m22()) > 1e-6 * to.m11())
        return std::nullopt;
    // A pixel's slack for the rounding of both rectangles to whole pixels.
    if (!to.mapRect(QRectF(rect_)).adjusted(-1, -1, 1, 1).contains(QRectF(shown))) return std::nullopt;
    return to;
}

void ScaledShadow::make(const QImage& layer, const QRect& rect, const QTransform& transform,
                        const ShadowCache::Look& look, const Content& content) {
    QImage& tinted = tinted_.reshape(layer.size(), QImage::Format_ARGB32_Premultiplied);
    blurShadow(layer, look, tinted);
    transform_ = transform;
    rect_ = rect;
    at_ = QPointF(rect.topLeft()) + transform.map(content.offset) - transform.map(QPointF(0, 0));
    content_ = content;
}

}  // namespace island::ui
