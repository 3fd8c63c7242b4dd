#include "island/protocol/boat_alert.h"

#include <algorithm>
#include <cstdio>

#include "island/protocol/dates.h"

namespace island {

BoatAlert BoatAlert::read(const Reader& r) {
    return {
        .server = r.required<std::string>("server"),
        .name = r.required<std::string>("name"),
        .stopsAt = r.optional<std::string>("stopsAt"),
    };
}

BoatAlerts BoatAlerts::read(const Reader& r) {
    return {.alerts = r.required<std::vector<BoatAlert>>("alerts")};
}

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
