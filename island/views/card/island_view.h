#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "island/ui/drawn_area.h"
#include "island/ui/view.h"

namespace island::views {

// What the shell tells the card that the Composer does not hold. (The keys the card names follow the settings:
// the island part holds them.)
struct IslandViewOptions {
    // The desktop turns a pinch on the touchpad into the island's gesture: only then does the header hint at
    // it.
    bool pinches = false;
    // Quits the island through the shell, which cancels a running dictation first.
    std::function<void()> quit = [] {};
};

// The root view of the island panel: the card that hangs from the top of the screen (or sits above its
// bottom), grown out of the notch while the Composer says the island is shown. Everything it shows comes
// from the Composer's parts and the Store's parts in the environment (`withComposer`, `withStore`), each
// piece observing the parts it reads; everything the user does goes to those parts. It reports the card's
// outline, its shadow left out, as the area that takes clicks (`ui::DrawnArea`).
ui::View IslandView(IslandViewOptions options);

// The outline the card draws, in the panel's coordinates: the card's body and, at the notch, the ears that
// flare into the top edge, one thin strip per point of their height.
ui::DrawnArea::Value cardArea(const QRectF& card, bool atNotch);

}  // namespace island::views
