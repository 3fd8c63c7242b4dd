#pragma once

namespace island::orbs {

// How a smoothed value moves to a new target.
struct Animation {
    enum class Kind { spring, easeInOut };
    Kind kind = Kind::spring;
    double seconds = 0.15;  // a spring's response, or an ease's duration

    // A critically damped spring of unit mass: stiffness (2 pi / response)^2, damping 4 pi / response.
    static Animation spring(double response) { return {Kind::spring, response}; }
    // The cubic Bezier timing curve (0.42, 0) (0.58, 1) over `duration`.
    static Animation easeInOut(double duration) { return {Kind::easeInOut, duration}; }
};

// The value that `Eased` shows on each frame.
struct Eased {
    double value = 0;
    double velocity = 0;  // per second (springs only)
};

// A displayed value that follows its target along an animation. A new target starts from wherever the
// displayed value stands; a spring keeps its velocity. Times are seconds on any steady scale.
class Smooth {
  public:
    Smooth(Animation animation, double initial) : animation_(animation), target_(initial), from_(initial) {}

    void retarget(double target, double now);
    Eased at(double now) const;
    double target() const { return target_; }
    // True once the displayed value has reached its target (within a thousandth for springs).
    bool settled(double now) const;

  private:
    Animation animation_;
    double target_;
    double from_;          // displayed value when the target last changed
    double velocity_ = 0;  // its velocity then
    double since_ = 0;     // when the target last changed
};

// The ease-in-out timing curve at progress x in 0 ... 1.
double easeInOut(double x);

}  // namespace island::orbs
