#pragma once

// The numbers of the drop-down cards and the new-session bar; where a drop-down sits is `menu_layout.h`'s.
// Opacities are of white unless said otherwise; sizes are the type scale's.

#include "island/views/style/type_scale.h"

namespace island::views {

// A drop-down card and its rows.
struct MenuStyle {
    static constexpr double textSize = style::type::body;
    static constexpr double cardRadius = 10;
    static constexpr double cardFill = 0.12;  // grey, opaque
    static constexpr double outlineOpacity = 0.1;
    static constexpr double outlineWidth = 1;
    // Its shadow, black.
    static constexpr double shadowOpacity = 0.4;
    static constexpr double shadowRadius = 14;
    static constexpr double shadowY = 6;
    // A row: the hover fill, the gap before the trailing mark, the check and the chevron.
    static constexpr double hoverRadius = 6;
    static constexpr double hoverFill = 0.08;
    static constexpr double rowPadding = 8;
    static constexpr double markGap = 8;
    static constexpr double rowSpacing = 6;
    static constexpr double modelRowSpacing = 4;
    static constexpr double checkSize = style::type::caption;
    static constexpr double chevronSize = 10;
    static constexpr double emptyPadding = 8;
};

// The new-session bar under the draft: its buttons, the worktree switch and the agent track.
struct BarStyle {
    static constexpr double textSize = style::type::body;
    static constexpr double itemSpacing = 12;
    static constexpr double labelSpacing = 5;
    static constexpr double switchSpacing = 6;
    static constexpr double machineIcon = 13;
    // The worktree switch: a capsule with a knob that slides to the side that is on.
    static constexpr double switchWidth = 26;
    static constexpr double switchHeight = 15;
    static constexpr double knob = 11;
    static constexpr double knobInset = 2;
    static constexpr double switchOff = 0.2;
    static constexpr double switchDuration = 0.12;
    // The agent track in the model drop-down: a square per agent, the picked one under a highlight.
    static constexpr double agentSize = style::type::callout;
    static constexpr double agentCell = 24;
    static constexpr double agentUnpicked = 0.55;
    static constexpr double highlightRadius = 5;
    static constexpr double highlightFill = 0.16;
    static constexpr double trackPadding = 4;
    static constexpr double trackRadius = 7;
    static constexpr double trackFill = 0.05;
    static constexpr double trackGap = 4;
};

}  // namespace island::views
