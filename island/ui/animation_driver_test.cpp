// The animation driver: frames on virtual time, retargeting mid-flight, reduce motion, and idling.
#include "island/ui/animation_driver.h"

#include <gtest/gtest.h>

namespace island::ui {
namespace {

using std::chrono::milliseconds;

// Runs the driver on a clock the tests move by hand, so frames come at exact multiples of the
// interval and no result depends on real time.
class AnimationDriverTest : public testing::Test {
  protected:
    // Declared before the driver, which keeps a reference to it: members are destroyed in reverse
    // order, so the clock outlives the driver and its timer.
    ManualClock clock;
    AnimationDriver driver{clock};
    int frames = 0;

    void SetUp() override {
        driver.setOnFrame([this] { ++frames; });
    }
};

TEST_F(AnimationDriverTest, TicksEveryRunningValueAtTheSameFrames) {
    Animated<double> height(driver, 100);
    Animated<QPointF> position(driver, {0, 0});
    height.animate(300, Animation::easeOut(0.32));
    position.animate({64, -32}, Animation::linear(0.16));
    EXPECT_EQ(height.value(), 100);  // nothing moves before the first frame

    // `ms` counts from the start of both motions. At 16 ms the 160 ms linear move is a tenth done,
    // so 64 gives 6.4 and -32 gives -3.2; from 160 ms on it rests while the height keeps moving.
    struct Row {
        int ms;
        double height;
        QPointF position;
    } rows[] = {
        {16, 100 + 200 * timingProgress(TimingCurve::easeOut, 16 / 320.0), {6.4, -3.2}},
        {160, 100 + 200 * timingProgress(TimingCurve::easeOut, 0.5), {64, -32}},
        {320, 300, {64, -32}},
    };
    int at = 0;
    for (const Row& row : rows) {
        // The clock advances by a difference, so the absolute times in the rows become steps of
        // 16, 144 and 160 ms.
        clock.advance(milliseconds(row.ms - at));
        at = row.ms;
        EXPECT_NEAR(height.value(), row.height, 1e-9) << row.ms;
        EXPECT_NEAR(position.value().x(), row.position.x(), 1e-9) << row.ms;
        EXPECT_NEAR(position.value().y(), row.position.y(), 1e-9) << row.ms;
    }
    EXPECT_EQ(frames, 20);  // one frame every 16 ms for 320 ms, shared by both values
    EXPECT_FALSE(height.isAnimating());
    EXPECT_FALSE(position.isAnimating());
}

TEST_F(AnimationDriverTest, IdleWithNoTimerOnceEverythingSettles) {
    EXPECT_EQ(clock.pendingTimers(), 0);
    Animated<QRectF> frame(driver, {0, 0, 100, 40});
    Animated<QColor> tint(driver, QColor(Qt::red));
    frame.animate({0, 0, 100, 240}, Animation::spring(0.32, 0.8));
    tint.animate(QColor(0, 0, 255, 128), Animation::easeInOut(0.2));
    EXPECT_EQ(clock.pendingTimers(), 1);  // one timer for all of them
    EXPECT_FALSE(driver.isIdle());

    clock.advance(milliseconds(5000));
    EXPECT_TRUE(driver.isIdle());
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_EQ(frame.value(), QRectF(0, 0, 100, 240));
    EXPECT_EQ(tint.value().rgba(), QColor(0, 0, 255, 128).rgba());
    int settledAfter = frames;
    clock.advance(milliseconds(1000));
    EXPECT_EQ(frames, settledAfter);
}

TEST_F(AnimationDriverTest, InterruptionRetargetsFromTheCurrentValueAndVelocity) {
    Animated<double> x(driver, 0);
    Spring spring{0.4, 0.7};
    x.animate(100, Animation::spring(spring));
    clock.advance(milliseconds(100));
    // Interrupted between frames: the new motion starts from the value at this instant, not the last frame's.
    clock.advance(milliseconds(5));
    // A spring works on the displacement from its target: starting at 0 and heading for 100 is
    // -100, and adding the target back gives the value.
    SpringSample now = spring.at(-100, 0, 0.105);
    x.animate(0, Animation::spring(spring));
    EXPECT_NEAR(x.value(), 100 + now.value, 1e-9);
    EXPECT_NEAR(x.velocity()[0], now.velocity, 1e-9);

    clock.advance(milliseconds(7));  // the next frame keeps the beat (112 ms), 0.007 s into the new motion
    // The new target is 0, so the displacement is the value itself, and the velocity at the
    // interruption is the new starting velocity.
    SpringSample expected = spring.at(100 + now.value, now.velocity, 0.007);
    EXPECT_NEAR(x.value(), expected.value, 1e-9);
    EXPECT_NEAR(x.velocity()[0], expected.velocity, 1e-9);
}

TEST_F(AnimationDriverTest, SetStopsTheMotionAtOnce) {
    Animated<double> x(driver, 0);
    x.animate(100, Animation::linear(1));
    clock.advance(milliseconds(32));
    // Two frames into a one-second motion, so the idle driver below can only come from `set`
    // ending it early.
    x.set(7);
    EXPECT_EQ(x.value(), 7);
    EXPECT_TRUE(driver.isIdle());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(AnimationDriverTest, ReduceMotionJumpsToTheEnd) {
    Animated<double> running(driver, 0);
    running.animate(50, Animation::spring());
    clock.advance(milliseconds(16));
    // The spring is one frame in, so this covers a motion already running; the size below covers
    // motions started while the setting is on.
    driver.setReduceMotion(true);
    EXPECT_EQ(running.value(), 50);
    EXPECT_EQ(clock.pendingTimers(), 0);

    Animated<QSizeF> size(driver, {10, 10});
    size.animate({20, 30}, Animation::easeIn(0.3));
    EXPECT_EQ(size.value(), QSizeF(20, 30));
    // A sequence skips its intermediate targets as well: it lands on the last one, 5 by 5, without
    // showing 40 by 40.
    size.play({{QSizeF(40, 40), 0.2}, {QSizeF(5, 5), 0.2}});
    EXPECT_EQ(size.value(), QSizeF(5, 5));
    EXPECT_TRUE(driver.isIdle());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(AnimationDriverTest, KeyframesPlayOnFramesAndRestOnTheLastTarget) {
    Animated<double> scale(driver, 1.0);
    std::vector<SpringKeyframe<double>> pulse{{1.04, 0.14, Spring::withDuration(0.5, 0)},
                                              {1.0, 0.4, Spring::withDuration(0.5, 0.3)}};
    KeyframeTrack reference = makeKeyframeTrack(1.0, pulse);
    scale.play(pulse);
    int at = 0;
    // All are multiples of 16 ms, so a frame lands exactly on each. 144 is just past the hand-over
    // at 140 ms, and 528 is the last frame before the 540 ms end.
    for (int ms : {16, 144, 320, 528}) {
        clock.advance(milliseconds(ms - at));
        at = ms;
        EXPECT_NEAR(scale.value(), reference.at(ms / 1000.0).value[0], 1e-9) << ms;
    }
    // Reaches 560 ms, past the frame at 544 ms, which is the first one after the track's end.
    clock.advance(milliseconds(32));
    EXPECT_EQ(scale.value(), 1.0);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(AnimationDriverTest, AValueDestroyedMidFlightLeavesTheDriver) {
    {
        // The inner scope destroys the value with nearly all of its second left; the driver holds
        // a plain pointer to it, so it must be unregistered before the next tick.
        Animated<double> gone(driver, 0);
        gone.animate(1, Animation::linear(1));
    }
    EXPECT_TRUE(driver.isIdle());
    EXPECT_EQ(clock.pendingTimers(), 0);
    clock.advance(milliseconds(100));
    EXPECT_EQ(frames, 0);
}

}  // namespace
}  // namespace island::ui
