// Animation curves as pure functions of time: springs in closed form, timing curves, keyframes, retargeting.
#include "island/ui/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace island::ui {
namespace {

constexpr double pi = std::numbers::pi;

// The spring's equation of motion integrated finely, to check the closed forms against.
SpringSample integrate(const Spring& spring, double x, double v, double t) {
    // Written as acceleration = -k * x - c * v for a unit mass, with k = w² and c = 2 * damping *
    // w; x is the displacement from rest at 0.
    double w = spring.angularFrequency();
    double k = w * w, c = 2 * spring.dampingFraction * w;
    // The longest case, 0.4 s, gets steps of 2 microseconds, so the integration error stays far
    // below the tolerances used by the test.
    const int steps = 200000;
    double h = t / steps;
    auto accel = [&](double px, double pv) { return -k * px - c * pv; };
    for (int i = 0; i < steps; ++i) {
        // Classic fourth-order Runge-Kutta.
        double k1x = v, k1v = accel(x, v);
        double k2x = v + h / 2 * k1v, k2v = accel(x + h / 2 * k1x, v + h / 2 * k1v);
        double k3x = v + h / 2 * k2v, k3v = accel(x + h / 2 * k2x, v + h / 2 * k2v);
        double k4x = v + h * k3v, k4v = accel(x + h * k3x, v + h * k3v);
        // The slopes are weighted 1, 2, 2, 1 over 6. The position and the velocity advance
        // together, because each one's slope depends on the other.
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return {x, v};
}

// Covers damping below, at and above 1. The 0.999 and 1.001 rows sit close to the critical case,
// where formulas that divide by the distance from it lose precision.
TEST(Spring, ClosedFormsFollowTheEquationOfMotion) {
    struct Case {
        Spring spring;
        double displacement, velocity, t;
    } cases[] = {
        {{0.4, 0.5}, 1, 0, 0.1},    {{0.4, 0.5}, 1, 0, 0.37},   {{0.4, 0.5}, -3, 12, 0.2},
        {{0.25, 1.0}, 1, 0, 0.05},  {{0.25, 1.0}, 1, 0, 0.3},   {{0.25, 1.0}, 0, 20, 0.1},
        {{0.3, 1.6}, 1, 0, 0.15},   {{0.3, 1.6}, -2, 30, 0.4},  {{0.55, 0.825}, 100, -50, 0.25},
        {{0.3, 0.999}, 1, 0, 0.12}, {{0.3, 1.001}, 1, 0, 0.12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "response " << c.spring.response << " damping "
                                        << c.spring.dampingFraction << " t " << c.t);
        SpringSample exact = c.spring.at(c.displacement, c.velocity, c.t);
        SpringSample numeric = integrate(c.spring, c.displacement, c.velocity, c.t);
        // The tolerance grows with the size of the input: a displacement of 100 allows about 1e-5,
        // one of 1 allows 2e-7.
        EXPECT_NEAR(exact.value, numeric.value, 1e-7 * (1 + std::abs(c.displacement)));
        EXPECT_NEAR(exact.velocity, numeric.velocity, 1e-6 * (1 + std::abs(c.velocity)));
    }
}

TEST(Spring, StartsWhereItIsAskedToAndComesToRest) {
    for (double damping : {0.3, 1.0, 2.0}) {
        // The damping values 0.3, 1 and 2 go through the oscillating, critical and overdamped
        // solutions in turn, and each has to reproduce the starting state at time zero.
        Spring spring{0.5, damping};
        SpringSample start = spring.at(2, -5, 0);
        EXPECT_DOUBLE_EQ(start.value, 2);
        EXPECT_NEAR(start.velocity, -5, 1e-12);
        // Twenty seconds is 40 times the response, long enough even for the slow tail of the
        // overdamped spring.
        SpringSample late = spring.at(2, -5, 20);
        EXPECT_NEAR(late.value, 0, 1e-9);
        EXPECT_NEAR(late.velocity, 0, 1e-9);
    }
}

TEST(Spring, CriticalDampingNeverOvershootsAndLowerDampingDoes) {
    Spring critical{0.4, 1.0}, bouncy{0.4, 0.5};
    // Both springs start at 1 and rest at 0, so an overshoot shows as a negative minimum.
    double lowest = 1, bouncyLowest = 1;
    for (double t = 0; t < 2; t += 0.001) {
        lowest = std::min(lowest, critical.at(1, 0, t).value);
        bouncyLowest = std::min(bouncyLowest, bouncy.at(1, 0, t).value);
    }
    EXPECT_GE(lowest, 0);
    // A damping fraction of 1/2 overshoots by exp(-pi / sqrt(3)), about 16 %.
    EXPECT_NEAR(bouncyLowest, -std::exp(-pi / std::sqrt(3.0)), 1e-4);
}

// Compares the settle time with a brute-force scan. It has to be an upper bound, since a motion
// cut off at this time must not still be visibly moving, but a loose bound would keep frames
// running for nothing.
TEST(Spring, SettleTimeIsWhenItStaysWithinTolerance) {
    struct Case {
        Spring spring;
        double displacement, velocity;
    } cases[] = {
        {{0.4, 0.5}, 1, 0},   {{0.25, 1.0}, 1, 0},  {{0.3, 1.6}, 1, 0},
        {{0.3, 0.85}, 0, 10}, {{0.5, 1.0}, -1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "damping " << c.spring.dampingFraction);
        double settle = c.spring.settleTime(c.displacement, c.velocity, 0.001);
        // An infinite settle time would make the scan below endless, so this stops the test
        // instead of merely recording a failure.
        ASSERT_TRUE(std::isfinite(settle));
        double lastOutside = 0;
        // Keeps overwriting, so it ends with the last time outside the tolerance and not the first
        // crossing: a bouncy spring passes through the target and leaves it again. The extra 3 s
        // would catch a late return.
        for (double t = 0; t < settle + 3; t += 0.0005)
            if (std::abs(c.spring.at(c.displacement, c.velocity, t).value) > 0.001) lastOutside = t;
        EXPECT_LE(lastOutside, settle);
        // Not wildly later than needed: the bound is within a few oscillation periods' decay.
        EXPECT_LE(settle, lastOutside + 0.25 * c.spring.response + 0.01);
    }
    // Without damping the swing never dies down, so there is no finite settle time.
    EXPECT_EQ(Spring({0.4, 0.0}).settleTime(), std::numeric_limits<double>::infinity());
    // Already at the target and at rest, so nothing needs to settle.
    EXPECT_EQ(Spring({0.4, 0.5}).settleTime(0, 0), 0);
}

// For a bounce of zero or more the damping is 1 - bounce, so 0.3 gives 0.7 and 1 gives an undamped
// spring. A negative bounce gives 1 / (1 + bounce): -0.5 becomes 2, which is overdamped. The
// duration is taken over as the response.
TEST(Spring, DurationAndBounceMapToResponseAndDamping) {
    struct Case {
        double duration, bounce, response, damping;
    } cases[] = {{0.5, 0, 0.5, 1.0}, {0.5, 0.3, 0.5, 0.7}, {0.35, 1, 0.35, 0.0}, {0.5, -0.5, 0.5, 2.0}};
    for (const Case& c : cases) {
        Spring spring = Spring::withDuration(c.duration, c.bounce);
        EXPECT_DOUBLE_EQ(spring.response, c.response);
        EXPECT_DOUBLE_EQ(spring.dampingFraction, c.damping);
    }
}

// The linear row at 1.5 shows that progress stops at 1 beyond the end. A slope of -1 marks a row
// whose slope is not checked, which works because the curves never run backwards.
TEST(TimingCurve, ProgressAndSlopeAtChosenFractions) {
    struct Case {
        TimingCurve curve;
        double fraction, progress, slope;
    } cases[] = {
        {TimingCurve::linear, 0.25, 0.25, 1},
        {TimingCurve::linear, 1.5, 1, 1},
        {TimingCurve::easeInOut, 0, 0, 0},
        {TimingCurve::easeInOut, 0.5, 0.5, 1.7241379},
        {TimingCurve::easeInOut, 1, 1, 0},
        {TimingCurve::easeIn, 0, 0, 0},
        {TimingCurve::easeIn, 1, 1, 1.7241379},
        {TimingCurve::easeOut, 0, 0, 1.7241379},
        {TimingCurve::easeOut, 1, 1, 0},
        {TimingCurve::easeIn, 0.5, 0.3153568, -1},
        {TimingCurve::easeOut, 0.5, 0.6846432, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.curve) << " at " << c.fraction);
        EXPECT_NEAR(timingProgress(c.curve, c.fraction), c.progress, 1e-6);
        if (c.slope >= 0) {
            EXPECT_NEAR(timingSlope(c.curve, c.fraction), c.slope, 1e-4);
        }
    }
    // Ease-in and ease-out mirror each other.
    for (double x = 0; x <= 1; x += 0.05)
        EXPECT_NEAR(timingProgress(TimingCurve::easeIn, x), 1 - timingProgress(TimingCurve::easeOut, 1 - x),
                    1e-7);
}

// A rectangle is four components: x, y, width and height. Halfway the symmetric curve is at 0.5,
// so x is 50, y is 25 and the width is 20, while the height, equal at both ends, stays 20. The row
// at 1 s lies past the end and must hold the target.
TEST(Motion, TimingCurvesMoveEveryComponentFromStartToTarget) {
    Motion motion(Animation::easeInOut(0.4), Animatable<QRectF>::split({0, 0, 10, 20}), {},
                  Animatable<QRectF>::split({100, 50, 30, 20}), 4);
    EXPECT_DOUBLE_EQ(motion.duration(), 0.4);
    struct Row {
        double t;
        QRectF rect;
    } rows[] = {
        {0, {0, 0, 10, 20}}, {0.2, {50, 25, 20, 20}}, {0.4, {100, 50, 30, 20}}, {1, {100, 50, 30, 20}}};
    for (const Row& row : rows) {
        QRectF rect = Animatable<QRectF>::join(motion.at(row.t).value);
        EXPECT_NEAR(rect.x(), row.rect.x(), 1e-6) << row.t;
        EXPECT_NEAR(rect.y(), row.rect.y(), 1e-6) << row.t;
        EXPECT_NEAR(rect.width(), row.rect.width(), 1e-6) << row.t;
        EXPECT_NEAR(rect.height(), row.rect.height(), 1e-6) << row.t;
    }
    // Halfway, the ease-in-out moves at its steepest: 1.724 of the distance per duration.
    EXPECT_NEAR(motion.at(0.2).velocity[0], 100 * 1.7241379 / 0.4, 1e-2);
}

// A spring only approaches its target, so the motion replaces the tiny remainder with the exact
// target once its duration is reached. Without that, a settled value would never compare equal to
// what was asked for.
TEST(Motion, SpringEndsExactlyOnItsTargetOnceSettled) {
    Motion motion(Animation::spring(0.3, 0.7), {0}, {}, {200}, 1);
    ASSERT_GT(motion.duration(), 0.3);
    // A microsecond before the end, what is left to jump is about a hundredth of a unit at most,
    // too little to see.
    EXPECT_LT(std::abs(motion.at(motion.duration() - 1e-6).value[0] - 200), 0.0101);
    EXPECT_EQ(motion.at(motion.duration()).value[0], 200);
    EXPECT_EQ(motion.at(motion.duration()).velocity[0], 0);
}

TEST(Motion, ColoursMoveAsPremultipliedRgba) {
    // Fading red in from clear stays red all the way: no dark fringe from the clear colour's black.
    Motion fade(Animation::linear(1), Animatable<QColor>::split(QColor(0, 0, 0, 0)), {},
                Animatable<QColor>::split(QColor(255, 0, 0)), 4);
    // The premultiplied components halfway are red 0.5 and alpha 0.5, and dividing by the alpha on
    // the way back gives full red. Interpolating plain components would have given a red of 0.5.
    QColor half = Animatable<QColor>::join(fade.at(0.5).value);
    EXPECT_NEAR(half.redF(), 1.0, 1e-3);
    EXPECT_NEAR(half.alphaF(), 0.5, 1e-3);
    Motion blend(Animation::linear(1), Animatable<QColor>::split(QColor(255, 0, 0)), {},
                 Animatable<QColor>::split(QColor(0, 0, 255)), 4);
    // Between two opaque colours the alpha stays 1, so premultiplying changes nothing and the
    // components are plain averages.
    QColor middle = Animatable<QColor>::join(blend.at(0.5).value);
    EXPECT_NEAR(middle.redF(), 0.5, 1e-3);
    EXPECT_NEAR(middle.blueF(), 0.5, 1e-3);
}

TEST(Motion, InterruptingSpringKeepsValueAndVelocity) {
    Motion first(Animation::spring(0.4, 0.8), {0}, {}, {100}, 1);
    Motion::Sample at = first.at(0.1);
    // The last argument is the motion being interrupted. With no blend duration the new spring
    // starts from the passed value and velocity.
    Motion second(Animation::spring(0.4, 0.8), at.value, at.velocity, {-50}, 1, &first);
    EXPECT_DOUBLE_EQ(second.at(0).value[0], at.value[0]);
    EXPECT_DOUBLE_EQ(second.at(0).velocity[0], at.velocity[0]);
    // Still carried forward by the old velocity a moment later, although the new target lies behind.
    EXPECT_GT(second.at(0.01).value[0], at.value[0]);
}

// During the blend the value is a mix of two springs that start from the same state and head for
// the same target: one with the old response, one with the new. The weight of the new one rises
// linearly from 0 to 1 over the 0.5 s.
TEST(Motion, BlendDurationHandsOverFromTheInterruptedSpring) {
    Motion first(Animation::spring(1.0, 1.0), {0}, {}, {100}, 1);
    Motion::Sample at = first.at(0.2);
    Motion blended(Animation::spring(0.2, 1.0, 0.5), at.value, at.velocity, {100}, 1, &first);
    Motion sharp(Animation::spring(0.2, 1.0), at.value, at.velocity, {100}, 1, &first);
    // Stands for the old spring's share: its parameters restarted from the interrupted state, with
    // no earlier motion to blend from.
    Motion slow(Animation::spring(1.0, 1.0), at.value, at.velocity, {100}, 1);
    // At the start it moves like the old spring, after the blend like the new one would from the same state.
    EXPECT_NEAR(blended.at(0).velocity[0],
                slow.at(0).velocity[0] + (sharp.at(0).value[0] - slow.at(0).value[0]) / 0.5, 1e-9);
    // At 0.5 s the weight is 1, so the mix has to equal the new spring's closed form, started from
    // the state at the interruption.
    const Spring sharpSpring{0.2, 1.0};
    EXPECT_DOUBLE_EQ(blended.at(0.5).value[0],
                     100 + sharpSpring.at(at.value[0] - 100, at.velocity[0], 0.5).value);
    // 0.125 s out of 0.5 s is a quarter of the blend, hence the weight of 0.25.
    double quarter = blended.at(0.125).value[0];
    EXPECT_NEAR(quarter,
                slow.at(0.125).value[0] + 0.25 * (sharp.at(0.125).value[0] - slow.at(0.125).value[0]), 1e-9);
    // The new spring alone could settle sooner, but ending before the blend is over would cut off
    // the old spring's share with a jump.
    EXPECT_GE(blended.duration(), 0.5);
}

// A keyframe's spring runs for that keyframe's duration, settled or not, and the next one starts
// from the value and velocity it has reached.
TEST(KeyframeTrack, SpringKeyframesHandOverValueAndVelocity) {
    // A pulse: out to 1.04 in 0.14 s, back to 1 in 0.4 s.
    std::vector<SpringKeyframe<double>> keys{{1.04, 0.14, Spring::withDuration(0.5, 0)},
                                             {1.0, 0.4, Spring::withDuration(0.5, 0.3)}};
    KeyframeTrack track = makeKeyframeTrack(1.0, keys);
    EXPECT_DOUBLE_EQ(track.duration(), 0.54);
    Spring first = Spring::withDuration(0.5, 0);
    Spring second = Spring::withDuration(0.5, 0.3);
    // The first spring goes from 1.0 to 1.04, so its displacement starts at -0.04. Its state at
    // 0.14 s, turned back into a value, is what the second spring starts from.
    SpringSample handover = first.at(1.0 - 1.04, 0, 0.14);
    double handoverValue = 1.04 + handover.value;
    // Times count from the start of the track, so 0.34 is 0.2 s into the second keyframe. From
    // 0.54 on the track rests exactly on its last target, whatever its spring had left to go.
    struct Row {
        double t, value;
    } rows[] = {
        {0, 1.0},
        {0.07, 1.04 + first.at(-0.04, 0, 0.07).value},
        {0.14, 1.0 + second.at(handoverValue - 1.0, handover.velocity, 0).value},
        {0.34, 1.0 + second.at(handoverValue - 1.0, handover.velocity, 0.2).value},
        {0.54, 1.0},
        {2, 1.0},
    };
    for (const Row& row : rows) EXPECT_NEAR(track.at(row.t).value[0], row.value, 1e-12) << row.t;
    // The value is continuous across the hand-over and the first keyframe is cut short before 1.04.
    EXPECT_NEAR(track.at(0.14 - 1e-9).value[0], track.at(0.14).value[0], 1e-7);
    // A spring without bounce cannot pass its target from rest, so the value stays under 1.04, yet
    // it has covered more than half the way by then.
    EXPECT_LT(handoverValue, 1.04);
    EXPECT_GT(handoverValue, 1.02);
}

// The fourth member of a keyframe is its starting velocity. The first spring is still moving
// towards 10 when its 0.2 s are up, so a zero here shows that the given velocity won over the
// carried one; the instant 0.2 belongs to the second keyframe.
TEST(KeyframeTrack, AGivenStartVelocityReplacesTheCarriedOne) {
    std::vector<SpringKeyframe<double>> keys{{10, 0.2, Spring::withDuration(0.3), 0.0},
                                             {0, 0.2, Spring::withDuration(0.3), 0.0}};
    KeyframeTrack track = makeKeyframeTrack(0.0, keys);
    EXPECT_NEAR(track.at(0.2).velocity[0], 0, 1e-12);
    EXPECT_NEAR(track.at(0).velocity[0], 0, 1e-12);
}

}  // namespace
}  // namespace island::ui
