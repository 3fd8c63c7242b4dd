#pragma once

// The ask cards' sample views, for view_samples.cpp.

#include "island/ui/view.h"

namespace island::views::snapshot {

// A permission ask at the notch with a second task waiting: the switch and its badge, the dismiss buttons,
// the tool line with the command disclosed on request, numbered options with a red refusal, and the peek.
ui::View askPermission();
// A question card (the second of three) with option descriptions, the typed-answer row and the footer; the
// list of three waiting tasks opened over a collapsed body.
ui::View askQuestions();

}  // namespace island::views::snapshot
