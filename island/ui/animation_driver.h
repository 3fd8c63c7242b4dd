#pragma once

#include <algorithm>
#include <functional>
#include <variant>
#include <vector>

#include "island/support/clock.h"
#include "island/ui/animation.h"

namespace island::ui {

class AnimatedBase;

// Ticks every running animation once a frame on the injected clock, all at the same instant, then tells the
// host a frame is due. With nothing moving no timer is scheduled at all. Under reduce motion every animation
// jumps straight to its end.
class AnimationDriver {
  public:
    // The frame interval unless the host sets the screen's.
    static constexpr Duration frameInterval{16};

    explicit AnimationDriver(Clock& clock);
    ~AnimationDriver();
    AnimationDriver(const AnimationDriver&) = delete;
    AnimationDriver& operator=(const AnimationDriver&) = delete;

    Clock& clock() const { return clock_; }
    // Runs after every frame that moved a value, so the host can lay out and draw once.
    void setOnFrame(std::function<void()> onFrame) { onFrame_ = std::move(onFrame); }

    bool reduceMotion() const { return reduceMotion_; }
    // Turning it on ends the running animations at their targets.
    void setReduceMotion(bool on);

    bool isIdle() const { return running_.empty(); }
    // Ticks at the screen's rate (a frame of a 60 Hz screen by default).
    void setFrameInterval(Duration interval) { interval_ = std::max(interval, Duration(1)); }
    Duration interval() const { return interval_; }

  private:
    friend class AnimatedBase;
    void start(AnimatedBase* animated);
    void stop(AnimatedBase* animated);
    void tick();

    Clock& clock_;
    Duration interval_ = frameInterval;
    std::function<void()> onFrame_;
    bool reduceMotion_ = false;
    std::vector<AnimatedBase*> running_;
    Timer timer_;
};

// The part of an animated value the driver sees.
class AnimatedBase {
  public:
    explicit AnimatedBase(AnimationDriver& driver) : driver_(driver) {}
    virtual ~AnimatedBase();
    AnimatedBase(const AnimatedBase&) = delete;
    AnimatedBase& operator=(const AnimatedBase&) = delete;

    bool isAnimating() const { return !std::holds_alternative<std::monostate>(motion_); }
    // The velocity of each component per second, as of the last frame.
    const AnimationVector& velocity() const { return velocity_; }

  protected:
    // Moves towards `target` from the value and velocity at this instant.
    void animateTo(const AnimationVector& target, const Animation& animation, int size);
    void playKeys(std::vector<KeyframeTrack::Key> keys, int size);
    void jumpTo(const AnimationVector& value);
    const AnimationVector& components() const { return value_; }
    // Runs after each frame that moved the value, the last one included, for values whose readers are not
    // redrawn by the frame alone (a body that has to run again).
    virtual void moved() {}

  private:
    friend class AnimationDriver;
    // Reads the motion at `now`; answers whether it is still moving.
    bool advance(WallTime now);
    // The value and velocity at `now`, between frames too.
    Motion::Sample sample(WallTime now) const;
    void finish();
    double secondsSince(WallTime now) const;

    AnimationDriver& driver_;
    AnimationVector value_{};
    AnimationVector velocity_{};
    std::variant<std::monostate, Motion, KeyframeTrack> motion_;
    WallTime startedAt_{};
};

// A value that moves to its targets on the driver's frames: `animate` starts (or redirects) a motion,
// `set` puts it in place at once, `value` is where it stands at the last frame.
template <class T>
class Animated : public AnimatedBase {
  public:
    Animated(AnimationDriver& driver, const T& initial) : AnimatedBase(driver) { jumpTo(split(initial)); }

    T value() const { return Animatable<T>::join(components()); }
    void set(const T& value) { jumpTo(split(value)); }
    void animate(const T& target, const Animation& animation) {
        animateTo(split(target), animation, Animatable<T>::size);
    }
    // Plays spring keyframes from the current value and velocity.
    void play(const std::vector<SpringKeyframe<T>>& keyframes) {
        playKeys(keyframeKeys(keyframes), Animatable<T>::size);
    }

  private:
    static AnimationVector split(const T& value) { return Animatable<T>::split(value); }
};

}  // namespace island::ui
