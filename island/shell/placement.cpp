/*
 * Chooses a screen and works out the panels' rectangle on it. The two functions use different
 * coordinates: the main screen is found in device pixels, while the panels are placed in Qt's
 * desktop coordinates. The index found by the first is meant as the main screen of the second.
 */
#include "island/shell/placement.h"

namespace island {

int mainScreen(const std::vector<ScreenArea>& screens, const WorkSpot& spot, int primary) {
    for (const auto& point : {spot.activeWindowCentre, spot.pointer}) {
        if (!point) continue;
        for (int i = 0; i < int(screens.size()); ++i) {
            // A centre that lies on no screen falls through to the pointer instead of ending the
            // search.
            if (screens[i].device.contains(*point)) return i;
        }
    }
    return primary;
}

std::optional<PanelPlace> placePanels(const std::vector<ScreenArea>& screens, int primary,
                                      Placement placement) {
    if (screens.empty()) return std::nullopt;
    // A main screen of -1 or past the end becomes the first screen.
    int chosen = primary >= 0 && primary < int(screens.size()) ? primary : 0;
    if (placement == Placement::notch) {
        for (int i = 0; i < int(screens.size()); ++i) {
            if (screens[i].topInset > 0) {
                chosen = i;
                break;
            }
        }
    }
    const ScreenArea& screen = screens[chosen];
    PanelPlace place;
    place.screen = chosen;
    QPoint topLeft;
    if (placement == Placement::bottom) {
        // Centred on the usable area; no auto-hidden dock to clear on Linux desktops.
        const QRect& area = screen.available;
        int centre = area.x() + area.width() / 2;
        // For a usable area 1080 high starting at 0 this gives 1092, so the 680 high panel starts
        // at 412 and its last 12 rows hang below the area.
        int bottom = area.y() + area.height() + bottomMargin;
        topLeft = {centre - panelSize.width() / 2, bottom - panelSize.height()};
    } else {
        const QRect& area = screen.frame;
        topLeft = {area.x() + area.width() / 2 - panelSize.width() / 2, area.y()};
        place.notchHeight = screen.topInset;
    }
    place.frame = QRect(topLeft, panelSize);
    return place;
}

}  // namespace island
