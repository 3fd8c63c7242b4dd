#pragma once

#include <QRectF>
#include <QRegion>
#include <vector>

#include "island/ui/view.h"

namespace island {

// What a panel's view draws, as rounded rectangles in window coordinates: the panel takes clicks only
// there, so the clear rest of its window never stands in the way of the user's own windows. Views report
// it with `drawnArea`; the panel reads the combined value.
struct DrawnArea {
    struct Part {
        QRectF rect;
        double radius = 0;
        bool operator==(const Part&) const = default;
    };
    using Value = std::vector<Part>;
    static Value defaultValue() { return {}; }
    static void reduce(Value& value, Value next) { value.insert(value.end(), next.begin(), next.end()); }
};

// Reports the view's frame, its corners rounded by `radius`, as drawn: a card, a pill.
ui::View drawnArea(ui::View view, double radius);

// The drawn parts as a region of device pixels (`scale` of them a point), the rounded corners cut in
// steps of a pixel.
QRegion drawnRegion(const DrawnArea::Value& parts, double scale);

// Gives an X11 window the shape of a region: its input shape always, so clicks outside the region reach
// the windows below; its bounding shape too while no compositing manager runs, since the clear parts would
// otherwise show black. Nothing off X11.
void shapeWindow(unsigned window, const QRegion& region);

}  // namespace island
