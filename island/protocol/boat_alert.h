#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "island/protocol/fields.h"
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

    static constexpr auto fields() {
        return std::tuple{field("server", &BoatAlert::server), field("name", &BoatAlert::name),
                          field("stopsAt", &BoatAlert::stopsAt)};
    }
    friend bool operator==(const BoatAlert& a, const BoatAlert& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const BoatAlert& b) { return fieldsHash(b); }
    static BoatAlert read(const Reader& r) { return readFields<BoatAlert>(r); }
};

// Payload of `boat_alerts`.
struct BoatAlerts {
    std::vector<BoatAlert> alerts;

    static constexpr auto fields() { return std::tuple{field("alerts", &BoatAlerts::alerts)}; }
    friend bool operator==(const BoatAlerts& a, const BoatAlerts& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const BoatAlerts& b) { return fieldsHash(b); }
    static BoatAlerts read(const Reader& r) { return readFields<BoatAlerts>(r); }
};

}  // namespace island
