#pragma once

#include <array>

namespace island::orbs {

// One of the three bouncing dots a bot's busy session shows.
struct TypingDot {
    double opacity = 0.35;
    double lift = 0;  // points upward
};

// The dots at `time` seconds (any fixed epoch: all dots on screen share the wall clock's phase): each
// rises and falls in the first 0.72 s of a 1.2 s cycle, 0.16 s behind the one to its left. `still` (reduced
// motion) keeps them resting.
std::array<TypingDot, 3> typingDots(double time, bool still);

}  // namespace island::orbs
