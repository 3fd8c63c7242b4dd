#pragma once

#include <optional>
#include <string>
#include <vector>

#include "island/protocol/hashing.h"
#include "island/protocol/reader.h"
#include "island/support/clock.h"

namespace island {

// A machine that stops at a set time. Two alerts are the same alert only when all three fields match, so
// an alert whose stop time moved counts as new.
struct BoatAlert {
    std::string server;  // sent back as "id" of `extend_boat`
    std::string name;
    std::optional<std::string> stopsAt;

    // The time left until `stopsAt` as "MM:SS"; minutes are not capped. An absent, unreadable or past
    // time gives "00:00".
    std::string countdown(WallTime now) const;

    bool operator==(const BoatAlert&) const = default;
    friend std::size_t hashValue(const BoatAlert& b) { return hashOf(b.server, b.name, b.stopsAt); }
    static BoatAlert read(const Reader& r);
};

// Payload of `boat_alerts`.
struct BoatAlerts {
    std::vector<BoatAlert> alerts;

    static BoatAlerts read(const Reader& r);
};

}  // namespace island
