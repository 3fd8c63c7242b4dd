#pragma once

// The shapes several of the island's views share, so a card, a pill and a row cannot drift apart. A number
// that one view alone uses stays in that view's style.

#include "island/ui/shape.h"

namespace island::views::style {

// The island card at the bottom placement, the notch outline's radius and the pills' bodies.
inline constexpr double cardRadius = 20;
inline ui::RoundedRectangle cardShape() {
    return ui::RoundedRectangle(cardRadius, ui::Corners::continuous);
}

// At the bottom placement the card and the pills stand this far above the bottom of the screen.
inline constexpr double bottomMargin = 24;

// The fill behind answer rows and other pickable items: white at these opacities in a rounded rectangle.
inline constexpr double itemFillRadius = 8;
inline constexpr double itemFillOn = 0.2;
inline constexpr double itemFillHovered = 0.13;
inline constexpr double itemFillResting = 0.08;
// A picked item keeps its fill whether or not the pointer is over it.
inline constexpr double itemFillOpacity(bool on, bool hovered) {
    return on ? itemFillOn : hovered ? itemFillHovered : itemFillResting;
}

}  // namespace island::views::style
