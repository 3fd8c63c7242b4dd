#pragma once

#include <QRectF>
#include <vector>

#include "island/ui/view.h"

namespace island::ui {

// What a panel's view draws, as rounded rectangles in the root's coordinates: a card, a pill, the ears that
// flare into the screen's edge. The panel takes clicks (and, without a compositor, draws) only there, so the
// clear rest of its window never stands in the way of the user's own windows. Views report it as this
// preference; the panel reads the combined value.
struct DrawnArea {
    struct Part {
        QRectF rect;
        double radius = 0;
        // False for a part that only takes clicks (a catcher that closes a menu on a click outside): it is
        // in the window's input shape but never in its drawn shape.
        bool drawn = true;
        bool operator==(const Part&) const = default;
    };
    using Value = std::vector<Part>;
    static Value defaultValue() { return {}; }
    static void reduce(Value& value, Value next) { value.insert(value.end(), next.begin(), next.end()); }
};

// Reports the view's frame, its corners rounded by `radius`, as drawn.
View drawnArea(View view, double radius);

}  // namespace island::ui
