#pragma once

#include "island/ui/view.h"

namespace island::ui {

// A row of thumbnails: the items side by side, centred vertically, `spacing` apart, when the row fits in
// the width offered; otherwise the same row in a horizontal scroll view that shows no indicators. The
// items bring their own sizes and actions.
View ThumbnailRow(double spacing, View content);

}  // namespace island::ui
