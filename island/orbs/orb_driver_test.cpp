/*
 * Checks the level shaping, the smoothing curves and the scheduling of the orb driver in simulated
 * time. The fixture joins a manual clock, a private orb clock and a driver whose draw callback
 * collects frames, and the tests advance the clock and look at what was collected. Timer counts
 * show whether a resting or hidden orb has really gone quiet, which the frames alone could not
 * prove.
 */
#include "island/orbs/orb_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace island::orbs {
namespace {

using std::chrono::milliseconds;

TEST(OrbDriver, LevelIsReadInDecibelsOnlyWhileRecording) {
    struct Case {
        Dictation state;
        float level;
        double shaped;
    };
    // Shaped values are (dB + 50) / 32: 0.01 is -40 dB and gives 10/32 = 0.3125, while 0.1259 is
    // just about -18 dB and reaches the cap. Zero, negative and NaN levels read as silence.
    const Case cases[] = {
        {Dictation::recording, 0, 0},
        {Dictation::recording, 0.000001f, 0},
        {Dictation::recording, 0.1f, 0.9375},
        {Dictation::recording, 0.1259f, 1},
        {Dictation::recording, 0.5f, 1},
        {Dictation::recording, 0.00316228f, 0},  // -50 dB
        {Dictation::recording, 0.01f, 0.3125},   // -40 dB
        {Dictation::recording, -1, 0},
        {Dictation::recording, std::nanf(""), 0},
        {Dictation::starting, 0.1f, 0},
        {Dictation::transcribing, 1, 0},
        {Dictation::idle, 1, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(shapedLevel(c.state, c.level), c.shaped, 1e-5) << c.level;
}

TEST(Smooth, SpringsAreCriticallyDampedAndEasesTakeTheirDuration) {
    Smooth spring(Animation::spring(1.0), 0);
    spring.retarget(1, 10);
    double previous = 0;
    for (double t = 10; t < 13; t += 0.05) {
        double v = spring.at(t).value;
        // The small allowance is for rounding only; a critically damped spring rises without
        // turning back.
        EXPECT_GE(v, previous - 1e-12) << "no overshoot, no way back";
        EXPECT_LE(v, 1 + 1e-12);
        previous = v;
    }
    EXPECT_TRUE(spring.settled(13));
    // Half a second into a spring of 1 s, the angular frequency 2 pi times 0.5 is pi, so the value
    // is 1 - (1 + pi) e^-pi, about 0.821.
    EXPECT_NEAR(spring.at(10.5).value, 1 - (1 + std::numbers::pi) * std::exp(-std::numbers::pi), 1e-12);

    Smooth ease(Animation::easeInOut(0.45), 0);
    ease.retarget(1, 0);
    EXPECT_NEAR(ease.at(0.225).value, 0.5, 1e-9);
    // A ninth of the duration covers less than a twentieth of the way, which tells an ease from a
    // straight line.
    EXPECT_LT(ease.at(0.05).value, 0.05);
    EXPECT_EQ(ease.at(0.45).value, 1);
    // A new target mid-way starts from where the value stands.
    double midway = ease.at(0.1).value;
    ease.retarget(0, 0.1);
    EXPECT_NEAR(ease.at(0.1).value, midway, 1e-12);
    // The new ease takes its full 0.45 s from the retarget at 0.1, however short the way back is.
    EXPECT_EQ(ease.at(0.55).value, 0);
}

class OrbDriverTest : public ::testing::Test {
  protected:
    // The driver comes last among the members because it holds references to both clocks and its
    // callback fills the frames; they are built before it and destroyed after it.
    ManualClock clock;
    OrbClock orbClock;
    std::vector<OrbFrame> frames;
    OrbDriver driver{clock, 80, [this](const OrbFrame& f) { frames.push_back(f); }, orbClock};

    void run(milliseconds span) { clock.advance(span); }
};

TEST_F(OrbDriverTest, SteadyRatesPerState) {
    struct Case {
        Dictation state;
        float level;
        double rate;
    };
    // The rates are sums of the state weights: 0.35 + 0.8 = 1.15 for starting and recording, 0.3
    // more at full energy, and 0.35 + 0.6 = 0.95 for transcribing. The cases share one driver, so
    // each begins from the state before it.
    const Case cases[] = {
        {Dictation::starting, 0, 1.15},     {Dictation::recording, 0, 1.15}, {Dictation::recording, 1, 1.45},
        {Dictation::transcribing, 0, 0.95}, {Dictation::idle, 0, 0.35},
    };
    for (const auto& c : cases) {
        driver.setState(c.state);
        driver.setLevel(c.level);
        // Idle gets a shorter wait because 1500 + 1003 ms must stay under the 3 s after which
        // frames stop.
        run(milliseconds(c.state == Dictation::idle ? 1500
                                                    : 8000));  // settle the smoothing (idle rests at 3 s)
        ASSERT_FALSE(frames.empty());
        double before = frames.back().t;
        frames.clear();
        run(milliseconds(1003));  // 59 frames of 17 ms
        // The phase wraps at 3600, so going from 3599.5 to 0.5 must count as 1 and not as -3599.
        double moved = std::fmod(frames.back().t - before + 3600, 3600);
        EXPECT_NEAR(moved, c.rate * 1.003, 0.02) << static_cast<int>(c.state);
    }
}

TEST_F(OrbDriverTest, FramesFollowTheInputsThroughTheirSmoothing) {
    driver.setState(Dictation::recording);
    driver.setLevel(0.1f);
    // A frame at the very moment of the change would still show zeros, so the test waits for the
    // next one.
    run(milliseconds(17));
    ASSERT_FALSE(frames.empty());
    EXPECT_GT(frames.back().level, frames.back().energy) << "level is the fast one";
    EXPECT_GT(frames.back().rec, 0);
    EXPECT_LT(frames.back().rec, 0.1);
    run(milliseconds(3000));
    EXPECT_NEAR(frames.back().level, 0.9375, 1e-3);
    EXPECT_NEAR(frames.back().energy, 0.9375, 0.02);
    EXPECT_EQ(frames.back().rec, 1);
    EXPECT_EQ(frames.back().work, 0);
    EXPECT_EQ(frames.back().size, 80);

    driver.setState(Dictation::transcribing);
    run(milliseconds(1000));
    EXPECT_EQ(frames.back().rec, 0);
    EXPECT_EQ(frames.back().work, 1);
    // The raw level is still 0.1; the shaped level falls because the state is no longer recording.
    EXPECT_LT(frames.back().level, 0.01);
    EXPECT_GT(frames.back().curl, 0.99);
    EXPECT_GT(frames.back().spin, 0);
}

TEST_F(OrbDriverTest, AnIdleOrbRestsAfterThreeSecondsAndSchedulesNothing) {
    run(milliseconds(2990));
    EXPECT_TRUE(driver.running());
    run(milliseconds(20));
    EXPECT_TRUE(driver.resting());
    EXPECT_FALSE(driver.running());
    // The rest timer has fired and the frame timer was cancelled, so nothing is left to wake the
    // process.
    EXPECT_EQ(clock.pendingTimers(), 0);
    auto drawn = frames.size();
    run(milliseconds(10000));
    EXPECT_EQ(frames.size(), drawn);

    driver.setState(Dictation::starting);  // any change of state wakes it
    EXPECT_TRUE(driver.running());
    run(milliseconds(100));
    EXPECT_GT(frames.size(), drawn);
    driver.setState(Dictation::idle);
    run(milliseconds(3100));
    EXPECT_TRUE(driver.resting());
    driver.setLevel(0.5f);  // a level alone does not
    EXPECT_TRUE(driver.resting());
}

TEST_F(OrbDriverTest, AHiddenOrbDoesNoWorkAtAllAndRestsOnlyOnceShown) {
    driver.setState(Dictation::recording);
    run(milliseconds(100));
    driver.setHidden(true);
    EXPECT_FALSE(driver.running());
    EXPECT_EQ(clock.pendingTimers(), 0);
    auto drawn = frames.size();
    driver.setState(Dictation::idle);  // goes idle while hidden: no rest timer
    driver.setLevel(0.3f);
    run(milliseconds(60000));
    EXPECT_EQ(frames.size(), drawn);
    EXPECT_EQ(clock.pendingTimers(), 0);
    // Hidden and resting are separate reasons to stop: the 3 s countdown does not run while
    // hidden.
    EXPECT_FALSE(driver.resting());

    driver.setHidden(false);  // shown again: animates 3 s, then rests
    run(milliseconds(2900));
    // At one frame per 17 ms, 2900 ms hold about 170 frames.
    EXPECT_GT(frames.size(), drawn + 150);
    run(milliseconds(200));
    EXPECT_TRUE(driver.resting());
}

TEST_F(OrbDriverTest, TheClockResumesWhereItStoppedAfterAHiddenStretch) {
    driver.setState(Dictation::recording);
    run(milliseconds(500));
    double before = frames.back().t;
    driver.setHidden(true);
    run(milliseconds(30000));
    driver.setHidden(false);
    // The first frame after showing is scheduled with no delay, so 1 ms is enough to get it.
    run(milliseconds(1));
    // Without the limit, 30 s at a rate of 1.15 would move the phase by 34.5 instead of 0.115.
    EXPECT_LT(frames.back().t - before, 1.15 * 0.1 + 1e-9) << "a gap advances the clock by at most 0.1 s";
}

}  // namespace
}  // namespace island::orbs
