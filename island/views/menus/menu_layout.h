#pragma once

// Where the new-session bar's drop-downs stand: the numbers behind the drop-down beside its button and the
// effort card beside the model under the pointer, as plain functions of the measured frames.

#include <QRectF>
#include <QSizeF>

namespace island::views {

namespace menu {
// The width every drop-down is placed by (the model drop-down's own card is narrower).
constexpr double width = 240;
// The model drop-down's card, and the effort card 4 points beyond its right edge.
constexpr double modelWidth = 232;
constexpr double effortWidth = 140;
constexpr double effortGap = 236;
// A row of a drop-down, and the padding inside a card.
constexpr double rowHeight = 26;
constexpr double padding = 4;
// A card is never taller than this, whatever room it has.
constexpr double maxHeight = 260;
}  // namespace menu

// A drop-down beside its button, in the coordinates of the area it is laid over.
struct DropPlacement {
    // The height the drop-down may take.
    double room = 0;
    // Its left edge: 6 points left of the button, but never so far right that a 240-point card would end
    // less than 8 points before the area's right edge.
    double x = 0;
    // Its top edge 6 points below the button, or (upward) its bottom edge 6 points above it.
    double edge = 0;
    bool upward = false;
    bool operator==(const DropPlacement&) const = default;
};
DropPlacement dropPlacement(QSizeF area, const QRectF& button, bool upward);

// The effort card's top in the model card's coordinates: level with the hovered row (`rowTop`), moved up
// until its estimated bottom (26 points an effort plus 8) meets `limit`, and never above the model card's
// own top.
double effortCardTop(double limit, int efforts, double rowTop);

}  // namespace island::views
