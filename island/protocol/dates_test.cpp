/*
 * Pins down both date parsers, the writer and the age labels against one fixed instant, `base`.
 * Expected times are `base` plus or minus a small amount, so a case shows what its spelling
 * changes. The lists of refused texts mark the border between the strict `parseDate` and the
 * lenient `readDate`: several forms refused by the first are accepted by the second. `sentAt`
 * depends on the machine's time zone, so it is checked by shape and by reading its text back.
 */
#include "island/protocol/dates.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <atomic>
#include <cctype>

namespace island {
namespace {

using namespace std::chrono;

// 2026-12-15T10:09:06Z
const WallTime base = sys_days(year(2026) / December / 15) + hours(10) + minutes(9) + seconds(6);

TEST(DatesTest, ParsesInternetDateTimesWithAndWithoutFraction) {
    struct Case {
        const char* text;
        WallTime expected;
    };
    // Offsets are undone: 04:39:06 at -05:30 is 10:09:06 UTC, the time of `base`. A short fraction
    // counts from the left, so .5 is 500 ms, not 5.
    for (auto [text, expected] : {
             Case{"2026-12-15T10:09:06Z", base},
             Case{"2026-12-15T10:09:06.123Z", base + milliseconds(123)},
             Case{"2026-12-15T10:09:06.5Z", base + milliseconds(500)},
             Case{"2026-12-15T10:09:06.123456Z", base + microseconds(123456)},
             Case{"2026-12-15T11:09:06+01:00", base},
             Case{"2026-12-15T04:39:06.250-05:30", base + milliseconds(250)},
             Case{"2024-02-29T00:00:00Z", sys_days(year(2024) / February / 29)},
         }) {
        EXPECT_EQ(parseDate(text), expected) << text;
    }
}

// The bare date, the missing zone or seconds, the space, the offset without a colon and the basic
// form all read with `readDate`; here they must not, so the two parsers cannot be swapped.
TEST(DatesTest, RefusesEverythingElse) {
    for (const char* text : {
             "2026-12-15",                // a bare date
             "2026-12-15T10:09:06",       // no zone
             "2026-12-15T10:09Z",         // no seconds
             "2026-12-15 10:09:06Z",      // no T
             "2026-12-15T10:09:06.Z",     // a dot without digits
             "2026-12-15T10:09:06+0100",  // offset without colon
             "2026-12-15T10:09:06Zjunk",  //
             "2026-02-30T10:09:06Z",      // no such day
             "2025-02-29T10:09:06Z",      // not a leap year
             "2026-13-01T10:09:06Z",      //
             "2026-12-15T24:00:00Z",      //
             "2026-12-15T10:60:00Z",      //
             "2026-12-15T10:09:60Z",      //
             "20261215T100906Z",          //
             "",                          //
             "yesterday",
         }) {
        EXPECT_EQ(parseDate(text), std::nullopt) << text;
    }
}

// Eight tasks on four threads ask for the same texts, so cache hits, inserts and simultaneous
// parses of one text mix. The count of wrong answers is atomic because the tasks share it.
TEST(DatesTest, RepeatedAndConcurrentParsesAgree) {
    std::atomic<int> wrong = 0;
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (int task = 0; task < 8; ++task) {
        pool.start([&] {
            for (int i = 0; i < 2000; ++i) {
                // `i % 700` gives 700 different texts, so from round 700 on a task repeats its
                // own. Adding 100 keeps the fraction at three digits, which makes it equal to the
                // milliseconds expected below.
                std::string text = "2026-12-15T10:09:06." + std::to_string(100 + i % 700) + "Z";
                if (parseDate(text) != base + milliseconds(100 + i % 700)) ++wrong;
                // A refused text is not cached, so this also runs the failing path again and again
                // between the hits.
                if (parseDate("2026-12-15") != std::nullopt) ++wrong;
            }
        });
    }
    // The tasks refer to `wrong` on this stack frame, so they must have ended before it is read or
    // goes out of scope.
    pool.waitForDone();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(DatesTest, ReadDateTakesTheFormsIso8601Allows) {
    struct Case {
        const char* text;
        WallTime expected;
    };
    // Without seconds the time is 10:09:00, six seconds before `base`. -04:30 turns 05:39:06 into
    // 10:09:06.
    for (auto [text, expected] : {
             Case{"2026-12-15T10:09:06Z", base},
             Case{"2026-12-15t10:09:06z", base},
             Case{"2026-12-15 10:09:06Z", base},
             Case{"2026-12-15T11:09:06+0100", base},
             Case{"2026-12-15T11:09:06+01", base},
             Case{"2026-12-15T05:39:06-04:30", base},
             Case{"2026-12-15T10:09:06", base},  // no zone: UTC
             Case{"2026-12-15T10:09:06,5Z", base + milliseconds(500)},
             Case{"2026-12-15T10:09:06.250+00:00", base + milliseconds(250)},
             Case{"20261215T100906Z", base},
             Case{"2026-12-15T10:09Z", base - seconds(6)},
             Case{"2026-12-15", sys_days(year(2026) / December / 15)},
         }) {
        EXPECT_EQ(readDate(text), expected) << text;
    }
    // Lenient does not mean loose: a separator needs a time after it, an offset needs two-digit
    // hours, and nothing may follow the zone, so the ":00" after "+01:00" fails the text.
    for (const char* text :
         {"", "yesterday", "2026-12-15T", "2026-12-15X10:09:06Z", "2026-02-30T10:09:06Z",
          "2026-12-15T24:00:00Z", "2026-12-15T10:09:06.Z", "2026-12-15T10:09:06+1",
          "2026-12-15T10:09:06Zjunk", "2026-12-15T10:09:06+01:00:00",
          // past what the clock counts, instead of a time that wrapped around
          "9999-12-31T23:59:59Z", "2262-04-12T00:00:00Z", "1677-09-21T00:00:00Z", "0000-01-01"}) {
        EXPECT_EQ(readDate(text), std::nullopt) << text;
    }
}

TEST(DatesTest, ShortAgeSteps) {
    struct Case {
        seconds age;
        const char* label;
    };
    // The ages sit on both sides of each step, 59 and 60, 3599 and 3600, 86399 and 86400, so a
    // limit moved by one second fails. Negative ages are dates in the future.
    for (auto [age, label] : {
             Case{seconds(-1), "now"},
             Case{seconds(-86400), "now"},
             Case{seconds(0), "now"},
             Case{seconds(59), "now"},
             Case{seconds(60), "1m"},
             Case{seconds(3599), "59m"},
             Case{seconds(3600), "1h"},
             Case{seconds(86399), "23h"},
             Case{seconds(86400), "1d"},
             Case{days(30), "30d"},
         }) {
        EXPECT_EQ(shortAge(base - age, base), label) << age.count();
    }
    // Part of a second does not count.
    EXPECT_EQ(shortAge(base - milliseconds(59999), base), "now");
    // 60.999 s counts as 60, the first age that shows a minute.
    EXPECT_EQ(shortAge(base - milliseconds(60999), base), "1m");
}

TEST(DatesTest, InternetDateTimeWritesTheLocalOffset) {
    // The 900 ms are dropped, not rounded up to the next second.
    EXPECT_EQ(internetDateTime(base + milliseconds(900), seconds(0)), "2026-12-15T10:09:06Z");
    EXPECT_EQ(internetDateTime(base, hours(1)), "2026-12-15T11:09:06+01:00");
    // Ten and a half hours before 10:09:06 is 23:39:06 on the day before, so the date has to move
    // along with the time.
    EXPECT_EQ(internetDateTime(base, -(hours(10) + minutes(30))), "2026-12-14T23:39:06-10:30");
}

// Whether `text` has the shape of `pattern`, where 'd' stands for any digit and '~' for a sign.
bool hasShape(std::string_view text, std::string_view pattern) {
    // Equal lengths also keep `pattern[i]` within bounds in the loop.
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast matters because `std::isdigit` is undefined for a negative `char`.
        bool ok = pattern[i] == 'd'   ? std::isdigit(static_cast<unsigned char>(text[i])) != 0
                  : pattern[i] == '~' ? text[i] == '+' || text[i] == '-'
                                      : text[i] == pattern[i];
        if (!ok) return false;
    }
    return true;
}

TEST(DatesTest, SentAtIsTheClocksTimeToTheSecond) {
    // A clock set by hand, 700 ms past the second, so the test sees both a known time and a
    // fraction to drop.
    ManualClock clock(base + milliseconds(700));
    JSON sent = sentAt(clock);
    ASSERT_TRUE(sent.ifString());
    const std::string text = sent.ifString()->str();
    // The zone of the machine running the test decides between "Z" and a signed offset, so either
    // shape passes.
    EXPECT_TRUE(hasShape(text, "dddd-dd-ddTdd:dd:ddZ") || hasShape(text, "dddd-dd-ddTdd:dd:dd~dd:dd"))
        << text;
    // Reading the text back undoes whichever offset was written, so the result is `base` in any
    // zone, without the 700 ms.
    EXPECT_EQ(parseDate(text), base);
}

}  // namespace
}  // namespace island
