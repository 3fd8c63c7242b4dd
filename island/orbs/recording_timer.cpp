/*
 * Splits the elapsed whole seconds into minutes, which run on past 59, and two-digit seconds: 3725
 * gives 62 and 5, shown as "62:05".
 */
#include "island/orbs/recording_timer.h"

#include <cstdio>

namespace island::orbs {

std::string recordingTimerText(std::optional<WallTime> since, WallTime now) {
    long long seconds = 0;
    if (since && now > *since) {
        seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *since).count();  // toward zero
    }
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace island::orbs
