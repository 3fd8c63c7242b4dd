/*
 * Checks the countdown text of an alert, which alerts count as the same, and what makes a payload
 * fail to decode. The countdown tests keep the alert's stop fixed and move `now` around one shared
 * instant, so an expected text follows from the difference alone. The last test hands filled
 * values to `fieldsLeftOut` and expects no misses.
 */
#include "island/protocol/boat_alert.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using Misses = std::vector<std::string>;
using testing::fieldsLeftOut;
using namespace std::chrono;
using testing::tryDecode;

// The same instant as the text 2026-01-31T08:15:00Z in the alerts below; change one alone and the
// countdowns no longer match.
const WallTime stop = sys_days{2026y / 1 / 31} + 8h + 15min;

TEST(BoatAlertTest, CountdownToTheStop) {
    const BoatAlert alert{"m1", "Builder", "2026-01-31T08:15:00Z"};
    struct Case {
        milliseconds before;
        const char* shown;
    };
    // A negative `before` puts `now` past the stop. 7507 s is 125 * 60 + 7, so minutes run past 99
    // and no hours appear.
    const Case cases[] = {
        {400ms, "00:00"}, {59900ms, "00:59"}, {3600s, "60:00"}, {7507s, "125:07"},
        {-1s, "00:00"},   {-3h, "00:00"},     {61s, "01:01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(alert.countdown(stop - c.before), c.shown) << c.before.count() << " ms before";
    }
}

TEST(BoatAlertTest, CountdownReadsBothDateFormsAndNothingElse) {
    struct Case {
        std::optional<std::string> stopsAt;
        const char* shown;
    };
    // With `now` 60 s before the stop, .250 leaves 60.25 s, cut to 60, and 10:15 at +02:00 is
    // 08:15 UTC.
    const Case cases[] = {
        {"2026-01-31T08:15:00.250Z", "01:00"},
        {"2026-01-31T10:15:00+02:00", "01:00"},
        {"2026-01-31", "00:00"},
        {"soon", "00:00"},
        {std::nullopt, "00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((BoatAlert{"m1", "Builder", c.stopsAt}).countdown(stop - 60s), c.shown)
            << c.stopsAt.value_or("absent");
    }
}

TEST(BoatAlertTest, AMovedStopIsANewAlert) {
    const BoatAlert first{"m1", "Builder", "2026-01-31T08:15:00Z"};
    const BoatAlert moved{"m1", "Builder", "2026-01-31T09:15:00Z"};
    const BoatAlert open{"m1", "Builder", std::nullopt};
    EXPECT_NE(first, moved);
    EXPECT_NE(first, open);
    std::unordered_set<BoatAlert, Hash> dismissed{first};
    EXPECT_TRUE(dismissed.contains(BoatAlert{"m1", "Builder", "2026-01-31T08:15:00Z"}));
    EXPECT_FALSE(dismissed.contains(moved));
}

TEST(BoatAlertTest, OneBadAlertFailsThePayload) {
    const auto alerts = tryDecode<BoatAlerts>(R"({"alerts":[{"server":"m1","name":"A","stopsAt":null}]})");
    ASSERT_TRUE(alerts);
    EXPECT_EQ(alerts->alerts, (std::vector<BoatAlert>{{"m1", "A", std::nullopt}}));
    // The missing `name` of m2 fails the list; m1 may go without `stopsAt`, which is optional.
    EXPECT_FALSE(tryDecode<BoatAlerts>(R"({"alerts":[{"server":"m1","name":"A"},{"server":"m2"}]})"));
    EXPECT_FALSE(tryDecode<BoatAlerts>(R"({})"));
}

TEST(BoatAlertTest, EveryFieldTakesPartInEqualityHashAndWireForm) {
    const BoatAlert alert{"m1", "Builder", "2026-01-31T08:15:00Z"};
    EXPECT_EQ(fieldsLeftOut(alert), Misses{});
    EXPECT_EQ(fieldsLeftOut(BoatAlerts{{alert}}), Misses{});
}

}  // namespace
}  // namespace island
