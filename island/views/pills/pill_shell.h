#pragma once

// The one container of every pill: it pads the pill's content, draws the black body behind it (grown out of
// the notch, or a rounded pill at the bottom), a rim and a soft glow in the attention colour while the pill
// wants attention, and lets a bot's face drop out of the body on a drop or a bead. The shell takes no clicks
// of its own: the pill inside it does.

#include <QRectF>
#include <optional>
#include <vector>

#include "island/protocol/bot_types.h"
#include "island/ui/color.h"
#include "island/ui/drawn_area.h"
#include "island/ui/view.h"
#include "island/views/style/type_scale.h"

namespace island::views {

struct PillShellModel {
    bool notch = true;  // hangs from the top of the screen; else it sits at the bottom
    double notchHeight = 0;
    std::optional<ui::Color> glow{};  // the attention colour; none for a quiet pill
    std::optional<Bot> bot{};
};

inline constexpr double pillPaddingX = 16;
inline constexpr double pillPaddingY = 10;
inline constexpr double pillMinWidthAtNotch = 200;
inline constexpr double pillBotLead = 44;  // room for the bead in front of a bottom pill with a bot

// What the pills share inside the shell: the status dot before the headline, and how a bot's face comes out.
struct PillStyle {
    static constexpr double dot = 6;
    static constexpr double headlineSize = style::type::body;
    static constexpr double headlineSpacing = 8;
    static constexpr double emergeResponse = 0.55;
    static constexpr double emergeDamping = 0.7;
    // The glow comes quickly and goes slowly.
    static constexpr double glowOn = 0.2;
    static constexpr double glowOff = 0.6;
};

ui::View PillShell(PillShellModel model, ui::View content);

// How long a bot's face waits inside the body before it drops out, unless motion is reduced.
inline constexpr Duration emergeDelay{120};

// The area of a pill whose bounds are `pill`: at the notch its body and the ears that flare into the top
// edge, and a bot's drop once out; at the bottom its body and a bot's bead once out. Never past what is
// drawn.
ui::DrawnArea::Value pillArea(const QRectF& pill, bool notch, bool bot, bool emerged);

}  // namespace island::views
