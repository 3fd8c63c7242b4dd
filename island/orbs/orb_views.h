#pragma once

#include <optional>

#include "island/composer/composer_types.h"
#include "island/orbs/backdrop.h"
#include "island/orbs/orb.h"
#include "island/protocol/bot_types.h"
#include "island/ui/view.h"

namespace island::orbs {

// The dot orb: its engine lives with the view's identity and is rebuilt only when the configuration
// changes; its frames run on the shared clock of its look and speed, and stop while it is paused, while
// the island is off screen, or when the user asks for reduced motion (then it shows its first frame).
// Drawn in the foreground style.
ui::View OrbView(const Orb& orb);

// The microphone button's orb while the user dictates: the prism colour function over the frame the
// smoothed inputs and the shared clock give. Frames stop while the island is off screen (`MotionPaused`)
// and 3 s after dictation turns idle.
ui::View VoiceOrb(double size, float level, Dictation state);

// The lens over the screen behind it. `backdrop` belongs to the caller and lives as long as the orb; the
// caller also tells it the window that hosts the orb (`Backdrop::setWindow`).
ui::View LensOrb(double size, float level, Dictation state, Backdrop& backdrop);

// A bot's face, `size` points square and drawn 1.18 times larger about its centre; a clear square of
// that size when the bot has no face.
ui::View BotFace(const Bot& bot, double size);

// Three dots bouncing in turn while a bot's session is busy ("Working").
ui::View TypingDots();

// Minutes and seconds of the running recording, ticking each second; "0:00" dimmed when there is none.
ui::View RecordingTimer(std::optional<WallTime> since);

}  // namespace island::orbs
