/*
 * Checks the typing dots at times whose results can be worked out by hand, then the recording
 * timer's label and opacity around its edge cases.
 */
#include "island/orbs/typing_dots.h"

#include <gtest/gtest.h>

#include "island/orbs/recording_timer.h"

namespace island::orbs {
namespace {

TEST(TypingDots, EachDotBouncesBehindTheOneToItsLeft) {
    // The first dot is at u = 0.15, halfway up, so k is 0.5: opacity 0.35 + 0.325 and lift 1.
    auto dots = typingDots(0.18, false);
    EXPECT_NEAR(dots[0].opacity, 0.675, 1e-12);
    EXPECT_NEAR(dots[0].lift, 1, 1e-12);
    // The second dot has run for just 0.18 - 0.16 = 0.02 s.
    double e1 = (0.02 / 1.2) / 0.3;
    EXPECT_NEAR(dots[1].lift, 2 * e1 * e1 * (3 - 2 * e1), 1e-12);
    // The third is at -0.14 s, which wraps to 1.06 s, in the resting part of the cycle.
    EXPECT_EQ(dots[2].lift, 0);
    EXPECT_EQ(dots[2].opacity, 0.35);
    // Negative times keep the same phase, and the cycle repeats every 1.2 s.
    auto earlier = typingDots(0.18 - 12, false);
    EXPECT_NEAR(earlier[0].lift, 1, 1e-9);
    EXPECT_NEAR(typingDots(0.36 + 1.2, false)[0].lift, 2, 1e-9);  // top of the bounce
}

TEST(TypingDots, StandStillWithReducedMotion) {
    for (const auto& dot : typingDots(0.18, true)) {
        EXPECT_EQ(dot.opacity, 0.35);
        EXPECT_EQ(dot.lift, 0);
    }
}

TEST(RecordingTimer, WholeMinutesAndSeconds) {
    using std::chrono::milliseconds;
    WallTime now(std::chrono::seconds(1'800'000'000));
    struct Case {
        std::optional<WallTime> since;
        const char* text;
    };
    // Part seconds are dropped, not rounded: 61.9 s shows 1:01 and 999 ms shows 0:00.
    const Case cases[] = {
        {std::nullopt, "0:00"},
        {now - milliseconds(61'900), "1:01"},
        {now - milliseconds(3'725'000), "62:05"},
        {now + milliseconds(5'000), "0:00"},
        {now, "0:00"},
        {now - milliseconds(999), "0:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(recordingTimerText(c.since, now), c.text);
    EXPECT_EQ(recordingTimerOpacity(std::nullopt), 0.4);
    EXPECT_EQ(recordingTimerOpacity(now), 1.0);
}

}  // namespace
}  // namespace island::orbs
