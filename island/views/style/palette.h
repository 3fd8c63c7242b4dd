#pragma once

// The colours several of the island's views share. Text and marks on the card's black are white at an opacity
// each view's style names; the colours here mean the same wherever they show.

#include "island/ui/color.h"

namespace island::views::style {

// The status dot of rows and pills: amber while an ask waits for the user, green once a session completed
// unread (sRGB).
inline ui::Color waitingColor() {
    return ui::Color(0.897, 0.753, 0.34);
}
inline ui::Color unreadColor() {
    return ui::Color(0.036, 0.732, 0.514);
}

}  // namespace island::views::style
