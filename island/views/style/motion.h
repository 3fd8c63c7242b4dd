#pragma once

// How the island's views move where several move alike: one name for one motion, so the card, its pills and
// its controls keep in step.

#include "island/ui/animation.h"

namespace island::views::style {

// How the hover highlights of small controls come and go.
inline constexpr double hoverDuration = 0.12;
inline ui::Animation hoverEase() {
    return ui::Animation::easeOut(hoverDuration);
}

// A disclosure opening or closing in place (the command under a permission, the switch among waiting asks).
inline ui::Animation discloseSpring() {
    return ui::Animation::spring(0.2, 0.85);
}
// The card changing what it holds or how large it is (the transcript, the list of waiting asks).
inline ui::Animation reshapeSpring() {
    return ui::Animation::spring(0.25, 0.85);
}
// The card and the pills coming on screen, and the pills changing their count.
inline ui::Animation appearSpring() {
    return ui::Animation::spring(0.32, 0.8);
}
// The card and the draft area growing under the pointer.
inline ui::Animation hoverGrowSpring() {
    return ui::Animation::spring(0.3, 0.8);
}
// The card and the pills leaving the screen.
inline constexpr double leaveDuration = 0.15;
inline ui::Animation leaveEase() {
    return ui::Animation::easeIn(leaveDuration);
}
// A small mark fading or growing as a state flips (the recording orb, the picked agent).
inline constexpr double flipDuration = 0.15;
inline ui::Animation flipEase() {
    return ui::Animation::easeOut(flipDuration);
}

}  // namespace island::views::style
