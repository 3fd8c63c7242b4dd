#pragma once

// Sample views of the pills panel's pills, for view_samples.cpp.

#include "island/ui/view.h"

namespace island::views::snapshot {

// The drop under the notch and the bead in front of a bottom pill at three stages of emerging.
ui::View pillShapes();
// The attention pill quiet, glowing and at the bottom with a bot; the boat pill counting down, urgent and
// refused.
ui::View attentionAndBoatPills();
// The done pill collapsed with one session and with several; expanded with sessions and waiting cards.
ui::View donePills();

}  // namespace island::views::snapshot
