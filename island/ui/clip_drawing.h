#pragma once

// Content clipped to a shape other than a rectangle. Where the painter draws plainly onto an image it can read
// back, the content is drawn into a layer that starts as a copy of the pixels under it and is put back through
// the shape's coverage; a redraw wholly inside the shape is then the same as the content drawn straight onto
// the device, and is drawn so, with no layer at all.

#include <QPainterPath>

#include "island/ui/node.h"

namespace island::ui {

// Draws the children of `self` clipped to `path` (in the coordinates `self` is drawn in), its edge
// antialiased when asked.
void drawClipped(Element& self, Renderer& renderer, const QPainterPath& path, bool antialiased);

}  // namespace island::ui
