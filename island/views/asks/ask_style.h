#pragma once

// The ask card's numbers: its header, the list of waiting tasks, the peeking cards behind it and the answer
// bodies. Opacities are of white unless said otherwise; sizes are the type scale's.

#include "island/views/style/type_scale.h"

namespace island::views {

struct AskStyle {
    // The card: header or list, then the body, which scrolls past its tallest.
    static constexpr double pieceSpacing = 10;
    static constexpr double bodySpacing = 8;
    static constexpr double maxBodyHeight = 420;
    static constexpr double errorSize = style::type::callout;

    // The header: the task's title (or the switch), the dismiss buttons and the key that dismisses.
    static constexpr double headerSpacing = 8;
    static constexpr double titleSize = style::type::body;
    static constexpr double titleOpacity = 0.45;
    static constexpr double keySize = style::type::callout;
    static constexpr double keyOpacity = 0.3;
    static constexpr double dismissSize = style::type::callout;
    static constexpr double dismissHovered = 0.9;
    static constexpr double dismissResting = 0.5;

    // The switch among waiting tasks: the title and a "+n" badge.
    static constexpr double switchSpacing = 6;
    static constexpr double switchLit = 0.9;
    static constexpr double switchResting = 0.6;
    static constexpr double badgeSize = style::type::caption;
    static constexpr double badgePadding = 6;
    static constexpr double badgeHeight = 18;
    static constexpr double badgeOpen = 0.3;
    static constexpr double badgeClosed = 0.18;

    // The list of waiting tasks.
    static constexpr double rowPitch = 32;
    static constexpr double maxListHeight = 420;
    static constexpr double listSpacing = 2;
    static constexpr double rowSpacing = 8;
    static constexpr double rowPadding = 10;
    static constexpr double rowHeight = 30;
    static constexpr double rowRadius = 8;
    static constexpr double rowFill = 0.08;
    static constexpr double rowCurrent = 0.95;
    static constexpr double rowOther = 0.75;

    // The edges of the cards behind, each narrower than the one above it.
    static constexpr double peekRadius = 10;
    static constexpr double peekHeight = 7;
    static constexpr double peekStep = 28;
    static constexpr double peekFront = 0.1;
    static constexpr double peekBack = 0.06;
    static constexpr double peekOutline = 0.1;
    static constexpr double peekOutlineWidth = 0.5;

    // Answer rows: an option's number, its label and what is said beside it.
    static constexpr double answerSize = style::type::body;
    static constexpr double answerSpacing = 8;
    static constexpr double answerPadding = 10;
    static constexpr double answerHeight = 30;
    static constexpr double answerRowPadding = 7;
    static constexpr double numberOpacity = 0.3;
    static constexpr double besideOpacity = 0.5;

    // A permission: the tool line, the command on request.
    static constexpr double permissionSpacing = 6;
    static constexpr double commandSize = style::type::caption;
    static constexpr double commandOpacity = 0.5;

    // A question: its line and counter, an option's description, the typed answer and the footer.
    static constexpr double questionGap = 8;
    static constexpr double counterSize = style::type::callout;
    static constexpr double counterOpacity = 0.3;
    static constexpr double descriptionSize = style::type::caption;
    static constexpr double descriptionOpacity = 0.4;
    static constexpr double descriptionSpacing = 2;
    static constexpr double typedHeight = 32;
    static constexpr double placeholderOpacity = 0.3;
    static constexpr double fieldRadius = 8;
    static constexpr double fieldFill = 0.14;
    static constexpr double footerSpacing = 14;
    static constexpr double plainOpacity = 0.5;
    static constexpr double primaryPadding = 12;
    static constexpr double primaryHeight = 28;
};

}  // namespace island::views
