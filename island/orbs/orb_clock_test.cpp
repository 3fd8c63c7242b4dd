/*
 * Feeds the clocks hand-picked times instead of the real one, so the capped steps, the repeats and
 * the spin's run-out can be checked by number. Every test but the key test makes its own clock,
 * leaving the process's shared ones alone.
 */
#include "island/orbs/orb_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace island::orbs {
namespace {

constexpr double turn = 2 * std::numbers::pi;

TEST(OrbClocks, ASharedClockStartsAtZeroAndNeverJumps) {
    OrbClocks clocks;
    struct Step {
        double now;
        double t;
    };
    // speed 2: 16 ms -> 32; a 5 s gap -> 100 x 2; the same frame again and a clock that went back change
    // nothing, and the larger `last` is kept.
    const Step steps[] = {{1000, 0},   {1016, 32},  {6016, 232}, {6016, 232},
                          {5000, 232}, {6000, 232}, {6026, 252}};
    for (const auto& s : steps) EXPECT_EQ(clocks.tick("working@2.0", s.now, 2), s.t) << s.now;
    EXPECT_EQ(clocks.tick("idle@1.0", 7000, 1), 0) << "each key has its own clock";
}

TEST(OrbClocks, KeysNameTheLookAndSpeed) {
    EXPECT_EQ(clockKey(Look::working, 1), "working@1.0");
    EXPECT_EQ(clockKey(Look::working, 2), "working@2.0");
    EXPECT_EQ(clockKey(Look::usingType, 1.5), "using-type@1.5");
    EXPECT_EQ(clockKey(Look::idle, 0.1), "idle@0.1");
}

TEST(OrbClock, FirstCallOnlyRecordsItsTime) {
    OrbClock clock;
    auto first = clock.advance(100, 1, false);
    EXPECT_EQ(first.t, 0);
    EXPECT_EQ(first.spin, 0);
    EXPECT_EQ(first.curl, 0);
    EXPECT_NEAR(clock.advance(100.05, 1, false).t, 0.05, 1e-9);
}

TEST(OrbClock, StepsAreCappedAndRepeatsOrEarlierTimesChangeNothing) {
    OrbClock clock;
    clock.advance(100, 1, false);
    struct Step {
        double now, rate, t;
    };
    // The jump from 100.05 to 105.05 counts as 0.1 s and adds 0.145 at rate 1.45; the next 0.05 s
    // at 0.35 adds 0.0175.
    const Step steps[] = {
        {100.05, 2, 0.1}, {100.05, 2, 0.1}, {99, 2, 0.1}, {105.05, 1.45, 0.1 + 0.145}, {105.1, 0.35, 0.2625},
    };
    for (const auto& s : steps) EXPECT_NEAR(clock.advance(s.now, s.rate, false).t, s.t, 1e-9) << s.now;
}

TEST(OrbClock, PhaseWrapsAt3600) {
    OrbClock clock;
    double now = 1;
    clock.advance(now, 1, false);
    // 36010 steps of 0.1 s carry the phase to 3601, which reads as 1; the repeated time afterwards
    // reads the clock without moving it.
    for (int i = 0; i < 36010; ++i) clock.advance(now += 0.1, 1, false);
    EXPECT_NEAR(clock.advance(now, 1, false).t, 1, 1e-6);
}

TEST(OrbClock, SpinWindsUpWhileWorkingAndRunsOnToTheNextFullTurn) {
    OrbClock clock;
    double now = 10;
    clock.advance(now, 1, true);
    OrbClock::Reading reading;
    double spin = 0;
    // Going past 7 puts the spin in its second turn, since one turn is about 6.28.
    while (spin < 7.0) {
        reading = clock.advance(now += 0.016, 1, true);
        spin = reading.spin < spin ? reading.spin + turn : reading.spin;  // unwrap one turn
    }
    EXPECT_GT(reading.curl, 0.99);
    // Ending work: the spin runs on toward 4 pi, fast at first, then snaps to 0.
    auto next = clock.advance(now += 0.016, 1, false);
    double expectedSpeed = 8 * (2 * turn - spin);
    // A turn is added before the remainder so that a reading that wrapped past zero still gives a
    // positive move. From 7 rad the speed is about 44.5 rad/s, or 0.71 rad in this frame.
    double moved = std::fmod(next.spin - reading.spin + turn, turn);
    EXPECT_NEAR(moved, std::max(4.0, expectedSpeed) * 0.016, 0.05);
    int frames = 0;
    while (next.spin != 0 && frames < 200) {
        next = clock.advance(now += 0.016, 1, false);
        ++frames;
    }
    EXPECT_EQ(next.spin, 0);
    EXPECT_LT(frames, 60);
    EXPECT_GT(next.curl, 0.5) << "curl holds until the spin has finished";
    // Then nothing spins and curl decays.
    for (int i = 0; i < 100; ++i) next = clock.advance(now += 0.016, 1, false);
    EXPECT_EQ(next.spin, 0);
    EXPECT_LT(next.curl, 0.01);
}

}  // namespace
}  // namespace island::orbs
