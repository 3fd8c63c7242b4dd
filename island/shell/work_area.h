#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

#include "island/shell/placement.h"

namespace island {

// One window's claim on the edges of the X screen, as its properties hold it.
struct WindowStruts {
    std::vector<std::uint32_t> partial;  // _NET_WM_STRUT_PARTIAL: twelve values, or none
    std::vector<std::uint32_t> plain;    // _NET_WM_STRUT: four values, or none
    // Where the window is on the X screen; a tiling manager stacks its docks, so a dock may sit further in
    // than its strut reaches.
    std::optional<QRect> frame;
};

// What the X server says of the space its docks keep, in the display's own pixels.
struct DockStruts {
    bool workAreaPublished = false;  // the window manager's _NET_WORKAREA, which Qt reads itself
    QSize root;                      // the X screen, whose edges struts are measured from
    std::vector<WindowStruts> windows;
};

// The part of `monitor` (in the display's own pixels) that no dock keeps.
QRect workAreaOf(const QRect& monitor, const DockStruts& docks);

// Where the window manager publishes no work area, each screen's usable area is what its docks leave.
void takeDockStruts(std::vector<ScreenArea>& screens, const DockStruts& docks);

}  // namespace island
