#pragma once

// The image viewer over the island card: the images of `IslandPart::viewing` at full size, one at a time
// with its neighbours peeking in at the sides, and a strip of thumbnails below when there are several.

#include <functional>
#include <optional>

#include "island/composer/composer_types.h"
#include "island/ui/view.h"

namespace island::views {

// Reads the island part and follows its `viewing`; empty while nothing is open. A click
// on the current image or on the viewer's background closes it, one on another image or thumbnail makes that
// image current. Keys and swipes step it through the part, not here. The images load from the target
// session's server (the local one for a new task), through the Store's servers part in the environment.
ui::View ImageViewer();

// The viewer on `viewing`, whose changes go to `set` (none: close).
using SetViewing = std::function<void(std::optional<Viewing>)>;
ui::View ImageViewer(const Viewing& viewing, SetViewing set);

}  // namespace island::views
