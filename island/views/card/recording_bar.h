#pragma once

#include <optional>

#include "island/support/clock.h"
#include "island/ui/view.h"

namespace island::views {

// What a user has at hand while dictating: the hint that holding Shift draws on the screen (while
// `drawHint`), and the screenshot button (`capture`) while `showCapture`, growing out of nothing.
ui::View RecordingTools(bool drawHint, bool showCapture, ui::View capture);

// The compact card while dictating: the orb (the caller marks it for the matched flight to and from the
// input row), the elapsed time and the tools, for a row of spacing 8.
ui::View RecordingBar(ui::View orb, std::optional<WallTime> since, ui::View tools);

// The pill under the expanded card's orb: the elapsed time while the pointer is on the orb or the pill, and
// the tools.
ui::View RecordingPill(bool showTimer, std::optional<WallTime> since, ui::View tools);

}  // namespace island::views
