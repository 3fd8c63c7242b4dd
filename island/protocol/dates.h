#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "island/protocol/json.h"
#include "island/support/clock.h"

namespace island {

// Times on the wire are ISO 8601 internet date-times: 2026-12-15T10:09:06Z, 2026-12-15T10:09:06.123+01:00.

// The clock's current time, to the whole second, in the machine's time zone, as the "sentAt" argument of a
// message: 2026-12-15T10:09:06+01:00, or ...Z where the offset is zero.
JSON sentAt(const Clock& clock);

// The same form for a given time and offset from UTC.
std::string internetDateTime(WallTime time, std::chrono::seconds utcOffset);

// Reads a date-time with or without fractional seconds; nothing for any other text (a bare date, a time
// without zone, out-of-range fields). Texts that parse are cached, so views may call this on every draw;
// safe from any thread.
std::optional<WallTime> parseDate(std::string_view text);

// Reads the date-times ISO 8601 allows, for times a server or a person may have written in other ways:
// "T", "t" or a space between date and time; extended or basic forms ("10:09:06", "100906"); minutes
// without seconds; a fraction after "." or ","; the zone as "Z", "z", "+01:00", "+0100" or "+01", or none
// at all, read as UTC. A bare date is its midnight in UTC. Nothing for any other text. Not cached: it is
// cheaper than a look-up, so callers parse where the text changes.
std::optional<WallTime> readDate(std::string_view text);

// How long before `now` the date was: "now" under a minute (also for dates in the future), then "5m",
// "3h", "12d".
std::string shortAge(WallTime date, WallTime now);

}  // namespace island
