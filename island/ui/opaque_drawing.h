#pragma once

// Content drawn straight onto the device where it paints every pixel opaque: nothing drawn under it (a
// shadow) shows there, so it needs no layer of its own to be laid over what lies beneath.

#include <QRect>

#include "island/ui/node.h"

namespace island::ui {

// Draws the children of `self` straight onto the painter's device, clipped to `area` (device pixels the
// painter can change), when one of them paints all of it opaque and it is still opaque once every child is
// drawn: what lay under them then cannot show. Answers false, with the pixels as they were, when that does
// not hold or cannot be told (a translucent fill, an opacity, a canvas that clears, a device that is not an
// image with alpha); the caller draws them its own way instead.
bool drawChildrenOpaque(Element& self, Renderer& renderer, const QRect& area);

}  // namespace island::ui
