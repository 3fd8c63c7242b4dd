#pragma once

#include <QRectF>
#include <QRegion>
#include <vector>

#include "island/ui/drawn_area.h"

namespace island {

// The drawn parts as a region of device pixels (`scale` of them a point), the rounded corners cut in
// steps of a pixel.
QRegion drawnRegion(const ui::DrawnArea::Value& parts, double scale);

// Gives an X11 window the shape of a region: its input shape always, so clicks outside the region reach
// the windows below; its bounding shape too while no compositing manager runs, since the clear parts would
// otherwise show black. Nothing off X11.
void shapeWindow(unsigned window, const QRegion& region);

}  // namespace island
