/*
 * Attaches a one-part DrawnArea preference to a view, taken from its anchor's root frame.
 */
#include "island/ui/drawn_area.h"

namespace island::ui {

View drawnArea(View view, double radius) {
    return view.anchorPreference<DrawnArea>([radius](const Anchor& anchor) {
        return DrawnArea::Value{{anchor.rootFrame, radius}};
    });
}

}  // namespace island::ui
