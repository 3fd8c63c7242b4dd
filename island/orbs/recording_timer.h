#pragma once

#include <optional>
#include <string>

#include "island/support/clock.h"

namespace island::orbs {

// The label of a running recording: whole minutes and seconds since it began ("1:01", "62:05"); "0:00"
// before it began or when there is no recording.
std::string recordingTimerText(std::optional<WallTime> since, WallTime now);

// The label is dimmed while there is no recording.
inline double recordingTimerOpacity(const std::optional<WallTime>& since) {
    return since ? 1.0 : 0.4;
}

}  // namespace island::orbs
