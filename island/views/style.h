#pragma once

// The numbers several of the island's views share, so a card, a pill and a row cannot drift apart. A number
// that one view alone uses stays in that view.

#include "island/ui/animation.h"
#include "island/ui/color.h"
#include "island/ui/shape.h"

namespace island::views::style {

// The island card at the bottom placement, the notch outline's radius and the pills' bodies.
inline constexpr double cardRadius = 20;
inline ui::RoundedRectangle cardShape() {
    return ui::RoundedRectangle(cardRadius, ui::Corners::continuous);
}

// The fill behind answer rows and other pickable items: white at these opacities in a rounded rectangle.
inline constexpr double itemFillRadius = 8;
inline constexpr double itemFillOn = 0.2;
inline constexpr double itemFillHovered = 0.13;
inline constexpr double itemFillResting = 0.08;
// A picked item keeps its fill whether or not the pointer is over it.
inline constexpr double itemFillOpacity(bool on, bool hovered) {
    return on ? itemFillOn : hovered ? itemFillHovered : itemFillResting;
}

// The status dot of rows and pills: amber while an ask waits for the user, green once a session completed
// unread (sRGB).
inline ui::Color waitingColor() {
    return ui::Color(0.897, 0.753, 0.34);
}
inline ui::Color unreadColor() {
    return ui::Color(0.036, 0.732, 0.514);
}

// How the hover highlights of small controls come and go.
inline constexpr double hoverDuration = 0.12;
inline ui::Animation hoverEase() {
    return ui::Animation::easeOut(hoverDuration);
}

}  // namespace island::views::style
