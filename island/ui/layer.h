#pragma once

#include <QImage>
#include <functional>

#include "island/ui/node.h"

namespace island::ui {

// The rectangle (root coordinates) that an element's drawing may cover, its descendants' offsets, scales,
// rotations and shadows included.
QRectF visualBounds(const Element& element);

// Draws `content` into an offscreen layer over `bounds` (root coordinates) at the painter's device
// resolution and hands the layer to `composite`, which draws it. `deviceRect` is where the layer sits in
// device pixels. Nothing happens when the bounds fall outside the device. While only a damaged area is
// redrawn, the layer covers only that area and `reach` around it (how far the composite reads from, such as
// a blur's radius), so a small change costs a small layer.
void withLayer(Renderer& renderer, const QRectF& bounds, const std::function<void(Renderer&)>& content,
               const std::function<void(QImage& layer, const QRect& deviceRect)>& composite,
               double reach = 0);

// Blurs the alpha of `image` (Format_Alpha8) with a gaussian of `sigma` pixels, in place (three box passes).
void blurAlpha(QImage& image, double sigma);

}  // namespace island::ui
