#include "island/protocol/boat_alert.h"

#include <algorithm>
#include <cstdio>

#include "island/protocol/dates.h"

namespace island {

std::string BoatAlert::countdown(WallTime now) const {
    long long left = 0;
    if (const std::optional<WallTime> stops = stopsAt ? parseDate(*stopsAt) : std::nullopt) {
        // Whole seconds, cut toward zero; anything under one second, or past, shows as zero.
        left =
            std::max(0LL, (long long)std::chrono::duration_cast<std::chrono::seconds>(*stops - now).count());
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", left / 60, left % 60);
    return text;
}

}  // namespace island
