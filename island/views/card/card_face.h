#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "island/ui/view.h"

namespace island::views {

// The island card's geometry: its width, and how far its fill reaches past it at the notch, where the
// notch outline's ears flare out into the top edge of the screen.
inline constexpr double cardWidth = 520;
inline constexpr double cardPadding = 12;

// The card's fill and outline. At the notch: the notch outline (radius 20), filled to the top edge, with
// no line along that edge, reaching 12 points past the card on each side. At the bottom: a rounded
// rectangle. Red for a denial, else black; fill and outline fade out while `faded` (a recording in the
// expanded layout keeps the draft but drops the card's body).
ui::View CardFill(bool atNotch, bool denied, bool faded);

// The outline the card draws in a rectangle of `cardSize` (the card's own frame): where it takes clicks,
// its shadow left out. In the card's coordinates: at the notch it reaches 12 points past each side.
QPainterPath cardOutline(bool atNotch, QSizeF cardSize);

struct CardFaceModel {
    ui::View content;
    bool atNotch = true;
    double notchHeight = 0;
    // A recording in the expanded layout: the content may spill out and the card's body fades away.
    bool recordingExpanded = false;
    bool denied = false;
    // A drag carrying files is over the card.
    bool dropping = false;
    // The image viewer over the card while it is open, and its identity for the fade.
    std::optional<ui::View> viewer;
    std::function<void(bool)> hovered;
};
// The card's face: the content padded below the notch, clipped to the card (unless a recording spills
// over), the image viewer over it, the fill behind, the shadow, and the drop highlight.
ui::View CardFace(CardFaceModel model);

// The short confirmation flashed after a send, a saved draft or an answer: the text with a checkmark, or a
// cross when it was a denial.
ui::View SentLabel(const QString& text, bool denied);

}  // namespace island::views
