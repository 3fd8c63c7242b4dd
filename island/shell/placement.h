#pragma once

#include <QRect>
#include <QString>
#include <optional>
#include <vector>

#include "island/composer/composer_types.h"

namespace island {

// One screen as the panels see it, in Qt's desktop coordinates (y grows downwards).
struct ScreenArea {
    QRect frame;       // the whole screen
    QRect available;   // without the desktop's panels and docks (struts)
    int topInset = 0;  // a camera housing cut into the top edge; no Linux screen reports one
    // The whole screen in the display's own pixels, which window geometry and the pointer are read in.
    QRect device;
};

// Where the user works, in the display's own pixels; either may be unknown.
struct WorkSpot {
    std::optional<QPoint> activeWindowCentre;  // the centre of the window that has the keyboard
    std::optional<QPoint> pointer;
};

// Where both panels go and the notch height the island card leaves free at the top.
struct PanelPlace {
    QRect frame;
    int screen = -1;  // index into the screens given
    int notchHeight = 0;
};

// Both panels are this size; the card is drawn inside them and the rest stays transparent.
inline constexpr QSize panelSize{568, 680};
// A bottom island hangs this far below the usable area, where its transparent margin lies.
inline constexpr int bottomMargin = 12;

// The screen the user works on: the one holding the active window's centre, else the one under the
// pointer, else `primary` (-1 when there is none either).
int mainScreen(const std::vector<ScreenArea>& screens, const WorkSpot& spot, int primary);

// Places the panels on `screens` (in Qt's order) with `primary` as the main screen (-1: none). The notch
// placement prefers the first screen with a top inset and otherwise uses the main screen. Nothing without
// screens.
std::optional<PanelPlace> placePanels(const std::vector<ScreenArea>& screens, int primary,
                                      Placement placement);

}  // namespace island
