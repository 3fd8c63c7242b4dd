/*
 * Checks that a Stamp stands for an instant and not for the text it came from: offsets are
 * converted to UTC, fractions are kept to the nanosecond, and equal instants compare and hash
 * alike. Texts that name no time become the unreadable stamp, while JSON values that are not texts
 * are refused with an error.
 */
#include "island/protocol/stamp.h"

#include <gtest/gtest.h>

#include "island/protocol/frames.h"
#include "island/protocol/vorn_error.h"

namespace island {
namespace {

using namespace std::chrono;

// 2026-12-15T10:09:06Z
const WallTime sampleInstant = sys_days(year(2026) / December / 15) + hours(10) + minutes(9) + seconds(6);

// Each row gives a text, the instant it names and the text written back. In the third row
// 11:09:06.5 at +01:00 is 10:09:06.5 in UTC, and the fraction is written as ".5" without padding.
TEST(StampTest, HoldsTheInstantAndWritesItInUtcWithTheFractionItNeeds) {
    struct Case {
        const char* text;
        std::optional<WallTime> time;
        const char* written;
    };
    for (const auto& c : {
             Case{"2026-12-15T10:09:06Z", sampleInstant, "2026-12-15T10:09:06Z"},
             Case{"2026-12-15T10:09:06.123Z", sampleInstant + milliseconds(123), "2026-12-15T10:09:06.123Z"},
             Case{"2026-12-15T11:09:06.5+01:00", sampleInstant + milliseconds(500), "2026-12-15T10:09:06.5Z"},
             Case{"2026-12-15T10:09:06.000000001Z", sampleInstant + nanoseconds(1),
                  "2026-12-15T10:09:06.000000001Z"},
             Case{"2026-12-15 10:09:06", sampleInstant, "2026-12-15T10:09:06Z"},
             Case{"yesterday", std::nullopt, ""},
             Case{"", std::nullopt, ""},
         }) {
        SCOPED_TRACE(c.text);
        const Stamp stamp(c.text);
        EXPECT_EQ(stamp.time(), c.time);
        EXPECT_EQ(stamp.readable(), c.time.has_value());
        EXPECT_EQ(stamp.text(), c.written);
        // What it writes reads back as the same stamp.
        EXPECT_EQ(decode<Stamp>(encode(stamp)), stamp);
    }
}

// 10:30 at +01:00 is 09:30 UTC, so it comes before 09:45 UTC. Unreadable stamps sort before even a
// time in 1900 and are equal to each other whatever their texts said.
TEST(StampTest, ComparesInstantsWithTheUnreadableFirst) {
    EXPECT_EQ(Stamp("2026-12-15T11:09:06+01:00"), Stamp("2026-12-15T10:09:06Z"));
    EXPECT_EQ(hashValue(Stamp("2026-12-15T11:09:06+01:00")), hashValue(Stamp("2026-12-15T10:09:06Z")));
    // As texts these order the other way round.
    EXPECT_LT(Stamp("2026-12-15T10:30:00+01:00"), Stamp("2026-12-15T09:45:00Z"));
    EXPECT_LT(Stamp("2026-12-15T10:09:06Z"), Stamp("2026-12-15T10:09:06.001Z"));
    EXPECT_LT(Stamp("not a time"), Stamp("1970-01-01T00:00:00Z"));
    EXPECT_LT(Stamp(), Stamp("1900-01-01T00:00:00Z"));
    EXPECT_EQ(Stamp("not a time"), Stamp("nor this"));
}

// A text that is no date still reads, as an unreadable stamp, so one odd date does not fail the
// message around it. A number is refused even if it could be a count of seconds.
TEST(StampTest, OnlyATextReads) {
    EXPECT_EQ(decode<Stamp>(R"("2026-12-15T10:09:06Z")").time(), sampleInstant);
    EXPECT_FALSE(decode<Stamp>(R"("soon")").readable());
    for (const char* json : {"1765793346", "null", "true", "{}"}) {
        EXPECT_THROW(decode<Stamp>(json), DecodeError) << json;
    }
}

}  // namespace
}  // namespace island
