/*
 * Computes a displayed value from the time alone, by a closed formula for springs and a timing
 * curve for eases, so frames may come at any rate. retarget() samples at() and stores the result
 * as the new starting point, which at() and settled() then measure from.
 */
#include "island/orbs/smooth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace island::orbs {

namespace {

// One coordinate of the Bezier curve with control values p1, p2 (end points 0 and 1).
double bezier(double s, double p1, double p2) {
    double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}
double bezierSlope(double s, double p1, double p2) {
    // Derivative of bezier() by s, for the Newton steps.
    double u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}

}  // namespace

double easeInOut(double x) {
    x = std::clamp(x, 0.0, 1.0);
    // Solve bezier_x(s) = x: Newton from s = x, then bisection if it strays.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        double error = bezier(s, 0.42, 0.58) - x;
        if (std::abs(error) < 1e-9) break;
        double slope = bezierSlope(s, 0.42, 0.58);
        // A nearly flat slope would throw the next step far off; the bisection below takes over if
        // needed.
        if (std::abs(slope) < 1e-6) break;
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    if (std::abs(bezier(s, 0.42, 0.58) - x) > 1e-7) {
        // x grows with s on this curve, so halving the interval closes in on the one solution.
        double low = 0, high = 1;
        for (int i = 0; i < 60; ++i) {
            s = (low + high) / 2;
            (bezier(s, 0.42, 0.58) < x ? low : high) = s;
        }
    }
    return bezier(s, 0, 1);
}

void Smooth::retarget(double target, double now) {
    // Setting the same target again must not restart the motion.
    if (target == target_) return;
    // Sampled first, because at() depends on the fields overwritten below.
    Eased current = at(now);
    from_ = current.value;
    velocity_ = current.velocity;
    target_ = target;
    since_ = now;
}

Eased Smooth::at(double now) const {
    double elapsed = std::max(0.0, now - since_);
    if (animation_.kind == Animation::Kind::easeInOut) {
        // A duration of 0 counts as finished, without dividing by it.
        double progress = animation_.seconds > 0 ? elapsed / animation_.seconds : 1;
        return {from_ + (target_ - from_) * easeInOut(progress), 0};
    }
    double omega = 2 * std::numbers::pi / animation_.seconds;
    double e0 = from_ - target_;
    // Chosen so that the velocity at elapsed 0 is b - omega * e0 = velocity_, which makes a
    // retarget seamless.
    double b = velocity_ + omega * e0;
    double decay = std::exp(-omega * elapsed);
    double offset = (e0 + b * elapsed) * decay;
    double velocity = (b - omega * (e0 + b * elapsed)) * decay;
    return {target_ + offset, velocity};
}

bool Smooth::settled(double now) const {
    double elapsed = now - since_;
    if (animation_.kind == Animation::Kind::easeInOut) return elapsed >= animation_.seconds;
    Eased e = at(now);
    // Both are tested, since a spring can pass through its target at speed.
    return std::abs(e.value - target_) < 1e-3 && std::abs(e.velocity) < 1e-2;
}

}  // namespace island::orbs
