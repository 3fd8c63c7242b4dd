#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "island/protocol/hashing.h"
#include "island/protocol/reader.h"
#include "island/protocol/writer.h"
#include "island/support/clock.h"

namespace island {

// A time a server wrote (an ISO 8601 text on the wire), held as the instant it names: eight bytes instead of
// a text, compared as instants however each was written. A text that names no time is `unreadable`, which
// comes before every time (a list newest first shows it last) and equals only another unreadable one.
//
// It is made from a text wherever a text was (`item.modified = "2026-12-15T10:09:06Z"`), and written back
// in UTC with the fraction its instant needs, so what it writes reads back as the same stamp.
class Stamp {
  public:
    Stamp() = default;
    explicit Stamp(WallTime time) : time_(time) {}
    Stamp(std::string_view text);
    Stamp(const std::string& text) : Stamp(std::string_view(text)) {}
    Stamp(const char* text) : Stamp(std::string_view(text)) {}

    // The instant, or nothing when the text named none.
    std::optional<WallTime> time() const {
        if (!readable()) return std::nullopt;
        return time_;
    }
    bool readable() const { return time_ != unreadable; }
    // The instant in UTC ("2026-12-15T10:09:06.123Z"), or "" when unreadable.
    std::string text() const;

    friend bool operator==(const Stamp&, const Stamp&) = default;
    friend auto operator<=>(const Stamp&, const Stamp&) = default;
    friend std::size_t hashValue(const Stamp& stamp) {
        return hashOf(std::int64_t(stamp.time_.time_since_epoch().count()));
    }

    // A JSON text, read by `readDate`; any other value does not read.
    static Stamp read(const Value& value);

  private:
    static constexpr WallTime unreadable = WallTime::min();
    WallTime time_ = unreadable;
};

template <>
struct ValueWriter<Stamp> {
    static void write(std::string& out, const Stamp& stamp) { text::writeString(out, stamp.text()); }
};

}  // namespace island
