#pragma once

#include <QRectF>
#include <QRegion>
#include <vector>

#include "island/ui/drawn_area.h"

namespace island {

// The parts as a region of device pixels (`scale` of them a point), the rounded corners cut in steps of a
// pixel: those drawn, or all of them (what takes clicks).
QRegion drawnRegion(const ui::DrawnArea::Value& parts, double scale, bool withInputOnly = false);

// Gives an X11 window its shapes: the input shape always, so clicks outside it reach the windows below; the
// bounding shape the drawn region while no compositing manager runs, since the clear parts would otherwise
// show black. Nothing off X11.
void shapeWindow(unsigned window, const QRegion& input, const QRegion& drawn);

}  // namespace island
