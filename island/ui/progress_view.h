#pragma once

#include "island/ui/view.h"

namespace island::ui {

// A small indeterminate progress indicator: twelve spokes round a circle in the foreground colour, the
// brightest one stepping round twelve times a second. It stands still under reduce motion and while
// motion is paused (the island off screen); then it keeps no timer.
View ProgressView(double size = 16);

}  // namespace island::ui
