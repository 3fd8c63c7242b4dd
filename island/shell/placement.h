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

// Places the panels on `screens` (in Qt's order) with `primary` as the main screen (-1: none). The notch
// placement prefers the first screen with a top inset and otherwise uses the main screen. Nothing without
// screens.
std::optional<PanelPlace> placePanels(const std::vector<ScreenArea>& screens, int primary,
                                      Placement placement);

}  // namespace island
