/*
 * Works out the dots from the time alone, keeping nothing between frames.
 */
#include "island/orbs/typing_dots.h"

#include <cmath>

namespace island::orbs {

std::array<TypingDot, 3> typingDots(double time, bool still) {
    std::array<TypingDot, 3> dots;
    for (int i = 0; i < 3; ++i) {
        // The second fmod lifts negative remainders: -0.3 becomes 0.9, so u is 0.75.
        double u = std::fmod(std::fmod(time - 0.16 * i, 1.2) + 1.2, 1.2) / 1.2;
        double e = u < 0.3 ? u / 0.3 : (u < 0.6 ? (0.6 - u) / 0.3 : 0);
        double k = still ? 0 : e * e * (3 - 2 * e);
        dots[i] = {0.35 + 0.65 * k, 2 * k};
    }
    return dots;
}

}  // namespace island::orbs
