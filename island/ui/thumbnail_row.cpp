/*
 * Builds the row once and offers it plain first, then inside a sideways scroll, leaving the choice
 * to ViewThatFits.
 */
#include "island/ui/thumbnail_row.h"

#include "island/ui/scroll.h"

namespace island::ui {

View ThumbnailRow(double spacing, View content) {
    View row = HStack({.alignment = VerticalAlignment::center, .spacing = spacing}, {content});
    return ViewThatFits(
        Axis::horizontal,
        {row, ScrollView({.horizontal = true, .vertical = false, .showsIndicators = false}, row)});
}

}  // namespace island::ui
