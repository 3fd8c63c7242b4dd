/*
 * Steps animated values on a one-shot timer that is armed only while some value is moving.
 * Starting a motion samples the current state, stores the new motion and registers the value with
 * the driver; each tick then advances the registered values, drops those that have arrived, tells
 * all it advanced that they moved and calls the frame hook. The driver holds bare pointers, so a
 * value takes itself off the list when destroyed. An empty motion_ marks a value at rest.
 */
#include "island/ui/animation_driver.h"

#include <algorithm>

namespace island::ui {

AnimationDriver::AnimationDriver(Clock& clock) : clock_(clock) {}

AnimationDriver::~AnimationDriver() {
    // Values that outlive the driver must not reach back into it.
    for (AnimatedBase* animated : running_) animated->motion_ = std::monostate{};
}

void AnimationDriver::setReduceMotion(bool on) {
    // Set before the values hear they moved, so an animation started in response jumps to its
    // target instead of joining running_.
    reduceMotion_ = on;
    if (!on || running_.empty()) return;
    for (AnimatedBase* animated : std::exchange(running_, {})) {
        animated->finish();
        animated->moved();
    }
    timer_.cancel();
    if (onFrame_) onFrame_();
}

void AnimationDriver::start(AnimatedBase* animated) {
    if (std::find(running_.begin(), running_.end(), animated) == running_.end()) running_.push_back(animated);
    // An already armed timer is left alone, so a new motion joins the next frame instead of
    // postponing it.
    if (!timer_.isActive()) timer_ = clock_.after(interval_, [this] { tick(); });
}

void AnimationDriver::stop(AnimatedBase* animated) {
    std::erase(running_, animated);
    if (running_.empty()) timer_.cancel();
}

void AnimationDriver::tick() {
    const WallTime now = clock_.now();
    // A value that hears it moved may start or stop others: it hears once the list is settled.
    std::vector<AnimatedBase*> moved = running_;
    std::erase_if(running_, [now](AnimatedBase* animated) { return !animated->advance(now); });
    for (AnimatedBase* animated : moved) animated->moved();
    if (!running_.empty()) timer_ = clock_.after(interval_, [this] { tick(); });
    // Also called after the last motion ends, so the final values get their frame.
    if (onFrame_) onFrame_();
}

AnimatedBase::~AnimatedBase() {
    if (isAnimating()) driver_.stop(this);
}

double AnimatedBase::secondsSince(WallTime now) const {
    return std::chrono::duration<double>(now - startedAt_).count();
}

Motion::Sample AnimatedBase::sample(WallTime now) const {
    if (const auto* motion = std::get_if<Motion>(&motion_)) return motion->at(secondsSince(now));
    if (const auto* track = std::get_if<KeyframeTrack>(&motion_)) return track->at(secondsSince(now));
    return {value_, {}};
}

void AnimatedBase::animateTo(const AnimationVector& target, const Animation& animation, int size) {
    if (driver_.reduceMotion()) return jumpTo(target);
    const WallTime now = driver_.clock().now();
    Motion::Sample current = sample(now);
    // This points into motion_, so the new Motion must be built before motion_ is overwritten
    // below.
    const Motion* interrupted = std::get_if<Motion>(&motion_);
    Motion motion(animation, current.value, current.velocity, target, size, interrupted);
    value_ = current.value;
    velocity_ = current.velocity;
    startedAt_ = now;
    // Nothing to play, as when already resting on the target; jumpTo also ends a motion still
    // running.
    if (motion.duration() <= 0) return jumpTo(target);
    motion_ = std::move(motion);
    driver_.start(this);
}

void AnimatedBase::playKeys(std::vector<KeyframeTrack::Key> keys, int size) {
    // Without keys a running motion carries on undisturbed.
    if (keys.empty()) return;
    if (driver_.reduceMotion()) return jumpTo(keys.back().to);
    const WallTime now = driver_.clock().now();
    Motion::Sample current = sample(now);
    KeyframeTrack track(current.value, std::move(keys), size, current.velocity);
    value_ = current.value;
    velocity_ = current.velocity;
    startedAt_ = now;
    motion_ = std::move(track);
    driver_.start(this);
}

void AnimatedBase::jumpTo(const AnimationVector& value) {
    if (isAnimating()) driver_.stop(this);
    motion_ = std::monostate{};
    value_ = value;
    velocity_ = {};
}

bool AnimatedBase::advance(WallTime now) {
    // Sampling comes before the motion is cleared, so the last step stores the exact target.
    Motion::Sample current = sample(now);
    value_ = current.value;
    velocity_ = current.velocity;
    double duration = std::visit(
        [](const auto& motion) -> double {
            if constexpr (std::is_same_v<std::decay_t<decltype(motion)>, std::monostate>)
                return 0;
            else
                return motion.duration();
        },
        motion_);
    if (secondsSince(now) < duration) return true;
    motion_ = std::monostate{};
    return false;
}

// Leaves the driver's list alone; setReduceMotion has emptied it before calling this.
void AnimatedBase::finish() {
    if (const auto* motion = std::get_if<Motion>(&motion_)) value_ = motion->target();
    if (const auto* track = std::get_if<KeyframeTrack>(&motion_)) value_ = track->target();
    velocity_ = {};
    motion_ = std::monostate{};
}

}  // namespace island::ui
