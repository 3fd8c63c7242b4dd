/*
 * Evaluates springs, timing curves and keyframe tracks in closed form, so a value and its velocity
 * can be read at a given time without stepping through earlier frames. Springs work on the
 * displacement from a target, and their settle time tells a Motion when it may end. Motion and
 * KeyframeTrack work out their durations when built; after that their at() only reads stored state
 * and returns the exact target once the duration has passed. Sampled velocities are per second, so
 * one motion's sample can start the next.
 */
#include "island/ui/animation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace island::ui {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr double unreachable = std::numeric_limits<double>::infinity();

// The smallest t in [low, high] where the decreasing function `f` falls within `tolerance`.
template <class F>
double firstBelow(F f, double low, double high, double tolerance) {
    if (f(low) <= tolerance) return low;
    while (f(high) > tolerance) {
        high *= 2;
        if (high > 1e6) return unreachable;
    }
    // Here f(low) is above the tolerance and f(high) within it, and each halving keeps it so.
    // Returning high errs on the late side, where the value has settled.
    for (int i = 0; i < 60; ++i) {
        double mid = (low + high) / 2;
        (f(mid) > tolerance ? low : high) = mid;
    }
    return high;
}

// The cubic Bezier timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1).
struct Bezier {
    double x1, y1, x2, y2;

    static double coordinate(double a, double b, double s) {
        double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    }
    static double derivative(double a, double b, double s) {
        double u = 1 - s;
        return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
    }
    // The curve parameter where x equals `x`: Newton's method, falling back to bisection near flat spots.
    double parameterFor(double x) const {
        double s = x;
        for (int i = 0; i < 8; ++i) {
            double error = coordinate(x1, x2, s) - x;
            if (std::abs(error) < 1e-9) return s;
            double slope = derivative(x1, x2, s);
            if (std::abs(slope) < 1e-6) break;
            s -= error / slope;
        }
        // Reached on a flat slope or when eight Newton steps were not enough. Bisection relies on
        // x rising with s, which holds while x1 and x2 lie in 0 ... 1.
        double low = 0, high = 1;
        s = x;
        for (int i = 0; i < 50; ++i) {
            double value = coordinate(x1, x2, s);
            if (std::abs(value - x) < 1e-9) break;
            (value < x ? low : high) = s;
            s = (low + high) / 2;
        }
        return s;
    }
    double progress(double x) const { return coordinate(y1, y2, parameterFor(x)); }
    double slope(double x) const {
        double s = parameterFor(x);
        // Where both derivatives vanish at an end, their ratio's limit is read just inside.
        if (derivative(x1, x2, s) < 1e-9) s = std::clamp(s, 1e-6, 1 - 1e-6);
        // The chain rule gives dy/dx as the ratio of the two derivatives. For easeOut at 0 both
        // are 0, and just inside the ratio is about 1 / 0.58 = 1.72.
        return derivative(y1, y2, s) / derivative(x1, x2, s);
    }
};

Bezier bezierFor(TimingCurve curve) {
    switch (curve) {
        case TimingCurve::easeIn:
            return {0.42, 0, 1, 1};
        case TimingCurve::easeOut:
            return {0, 0, 0.58, 1};
        case TimingCurve::easeInOut:
            return {0.42, 0, 0.58, 1};
        case TimingCurve::linear:
            break;
    }
    return {1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3};
}

}  // namespace

Spring Spring::withDuration(double duration, double bounce) {
    // A positive bounce lowers the damping below critical; a negative one raises it above.
    double damping = bounce >= 0 ? 1 - bounce : 1 / (1 + bounce);
    // The duration becomes the response. A bounce of 0.3 gives damping 0.7 and one of -0.5 gives 1
    // / 0.5 = 2; bounce must stay above -1, where the division would be by zero.
    return {duration, damping, 0};
}

double Spring::angularFrequency() const {
    return twoPi / std::max(response, 1e-6);
}

// The constants in each branch are chosen so that t = 0 gives back x0 and v0. Critical damping
// needs its own formula because wd and r2 - r1 would both be 0 there, and the other branches
// divide by them.
SpringSample Spring::at(double x0, double v0, double t) const {
    double w = angularFrequency();
    double zeta = std::max(dampingFraction, 0.0);
    if (zeta < 1) {
        double wd = w * std::sqrt(1 - zeta * zeta);
        double decay = std::exp(-zeta * w * t);
        double b = (v0 + zeta * w * x0) / wd;
        double c = std::cos(wd * t), s = std::sin(wd * t);
        double x = decay * (x0 * c + b * s);
        double v = decay * ((b * wd - zeta * w * x0) * c - (x0 * wd + zeta * w * b) * s);
        return {x, v};
    }
    if (zeta == 1) {
        double b = v0 + w * x0;
        double decay = std::exp(-w * t);
        return {decay * (x0 + b * t), decay * (b - w * (x0 + b * t))};
    }
    double root = std::sqrt(zeta * zeta - 1);
    // Both rates are negative; r1 is the slower one and governs the long tail.
    double r1 = -w * (zeta - root), r2 = -w * (zeta + root);
    double c2 = (v0 - r1 * x0) / (r2 - r1), c1 = x0 - c2;
    double e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
    return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

double Spring::settleTime(double x0, double v0, double tolerance) const {
    if (x0 == 0 && v0 == 0) return 0;
    double w = angularFrequency();
    double zeta = std::max(dampingFraction, 0.0);
    if (zeta == 0) return unreachable;
    if (zeta < 1) {
        // The oscillation stays inside its decaying envelope.
        double wd = w * std::sqrt(1 - zeta * zeta);
        double b = (v0 + zeta * w * x0) / wd;
        double amplitude = std::hypot(x0, b);
        // Solves amplitude * e^(-zeta w t) = tolerance for t. The default spring from 1 at rest
        // has an amplitude of about 1.77, so a tolerance of 0.001 gives ln(1770) / 9.42, about
        // 0.79 s.
        return amplitude <= tolerance ? 0 : std::log(amplitude / tolerance) / (zeta * w);
    }
    if (zeta == 1) {
        // e^(-wt) (|x0| + |b| t) bounds the displacement and falls once past its peak.
        double a = std::abs(x0), b = std::abs(v0 + w * x0);
        // The bound's derivative is zero at 1/w - a/b. firstBelow needs a falling function, so the
        // search starts at that peak, or at 0 when the peak lies before the start.
        double peak = b > 0 ? std::max(0.0, 1 / w - a / b) : 0;
        return firstBelow([&](double t) { return std::exp(-w * t) * (a + b * t); }, peak, peak + 1,
                          tolerance);
    }
    double root = std::sqrt(zeta * zeta - 1);
    double r1 = -w * (zeta - root), r2 = -w * (zeta + root);
    double c2 = (v0 - r1 * x0) / (r2 - r1), c1 = x0 - c2;
    // c1 and c2 may have opposite signs and cancel for a moment. Summing their sizes gives a bound
    // that only falls, so the spring cannot leave the tolerance again afterwards.
    return firstBelow(
        [&](double t) { return std::abs(c1) * std::exp(r1 * t) + std::abs(c2) * std::exp(r2 * t); }, 0, 1,
        tolerance);
}

double timingProgress(TimingCurve curve, double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (curve == TimingCurve::linear) return fraction;
    return bezierFor(curve).progress(fraction);
}

double timingSlope(TimingCurve curve, double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (curve == TimingCurve::linear) return 1;
    return bezierFor(curve).slope(fraction);
}

AnimationVector Animatable<QColor>::split(const QColor& c) {
    QColor rgb = c.toRgb();
    double a = rgb.alphaF();
    return {rgb.redF() * a, rgb.greenF() * a, rgb.blueF() * a, a};
}

QColor Animatable<QColor>::join(const AnimationVector& v) {
    double a = std::clamp(v[3], 0.0, 1.0);
    if (a <= 0) return QColor::fromRgbF(0, 0, 0, 0);
    // A spring can overshoot, so lanes may leave 0 ... 1 and are clamped after the alpha is
    // divided out: (0.5, 0, 0, 0.5) becomes full red at half alpha.
    auto channel = [a](double premultiplied) { return float(std::clamp(premultiplied / a, 0.0, 1.0)); };
    return QColor::fromRgbF(channel(v[0]), channel(v[1]), channel(v[2]), float(a));
}

Motion::Motion(const Animation& animation, const AnimationVector& from, const AnimationVector& velocity,
               const AnimationVector& to, int size, const Motion* interrupted)
    : animation_(animation), from_(from), velocity_(velocity), to_(to), size_(size) {
    if (!animation.isSpring()) {
        duration_ = std::max(animation.duration(), 0.0);
        return;
    }
    const Spring& spring = *animation.springParameters();
    // Only the old spring's parameters are copied, so the interrupted Motion may be replaced
    // afterwards.
    if (spring.blendDuration > 0 && interrupted && interrupted->animation_.isSpring())
        blendFrom_ = *interrupted->animation_.springParameters();
    for (int i = 0; i < size_; ++i) {
        double x0 = from_[i] - to_[i];
        double v0 = velocity_[i];
        // Settle within a thousandth of the distance travelled, and never further than a hundredth of a unit.
        double scale = std::max(std::abs(x0), std::abs(v0) / spring.angularFrequency());
        if (scale == 0) continue;
        // A lane travelling 2 units settles to within 0.002; one travelling 100 is held to 0.01
        // instead of 0.1.
        double tolerance = std::min(0.001 * scale, 0.01);
        double settle = spring.settleTime(x0, v0, tolerance);
        if (blendFrom_) settle = std::max(settle, blendFrom_->settleTime(x0, v0, tolerance));
        duration_ = std::max(duration_, settle);
    }
    // at() reads the target once duration_ has passed, so a shorter one would cut the handover
    // off.
    if (blendFrom_) duration_ = std::max(duration_, spring.blendDuration);
}

Motion::Sample Motion::springAt(const Spring& spring, double t) const {
    Sample sample;
    for (int i = 0; i < size_; ++i) {
        SpringSample s = spring.at(from_[i] - to_[i], velocity_[i], t);
        sample.value[i] = to_[i] + s.value;
        sample.velocity[i] = s.velocity;
    }
    return sample;
}

Motion::Sample Motion::at(double t) const {
    // Lands on the exact target and drops the spring's last remainder. A duration of 0 returns
    // here too, which keeps the fraction below from dividing by zero.
    if (t >= duration_) return {to_, {}};
    t = std::max(t, 0.0);
    if (!animation_.isSpring()) {
        double fraction = t / duration_;
        double progress = timingProgress(animation_.curve(), fraction);
        double slope = timingSlope(animation_.curve(), fraction) / duration_;
        Sample sample;
        for (int i = 0; i < size_; ++i) {
            double distance = to_[i] - from_[i];
            sample.value[i] = from_[i] + distance * progress;
            sample.velocity[i] = distance * slope;
        }
        return sample;
    }
    const Spring& spring = *animation_.springParameters();
    Sample next = springAt(spring, t);
    if (!blendFrom_ || t >= spring.blendDuration) return next;
    Sample previous = springAt(*blendFrom_, t);
    double weight = t / spring.blendDuration;
    Sample blended;
    for (int i = 0; i < size_; ++i) {
        double gap = next.value[i] - previous.value[i];
        blended.value[i] = previous.value[i] + weight * gap;
        // The weight moves as well, so the product rule adds gap / blendDuration to the mixed
        // velocities. Without it the reported velocity would not match the blended value's
        // movement.
        blended.velocity[i] = previous.velocity[i] + weight * (next.velocity[i] - previous.velocity[i]) +
                              gap / spring.blendDuration;
    }
    return blended;
}

KeyframeTrack::KeyframeTrack(const AnimationVector& initial, std::vector<Key> keys, int size,
                             const AnimationVector& initialVelocity)
    : keys_(std::move(keys)), size_(size) {
    Motion::Sample state{initial, initialVelocity};
    for (const Key& key : keys_) {
        if (key.startVelocity) state.velocity = *key.startVelocity;
        starts_.push_back(state);
        double length = std::max(key.duration, 0.0);
        duration_ += length;
        Motion::Sample end;
        for (int i = 0; i < size_; ++i) {
            SpringSample s = key.spring.at(state.value[i] - key.to[i], state.velocity[i], length);
            end.value[i] = key.to[i] + s.value;
            end.velocity[i] = s.velocity;
        }
        state = end;
    }
    // target() and at() read starts_.front() when there are no keys, so one entry must exist.
    if (keys_.empty()) starts_.push_back(state);
}

Motion::Sample KeyframeTrack::at(double t) const {
    if (keys_.empty()) return {starts_.front().value, {}};
    if (t >= duration_) return {keys_.back().to, {}};
    t = std::max(t, 0.0);
    double begin = 0;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        double length = std::max(keys_[k].duration, 0.0);
        // Each spring is timed from its own key's start: with keys of 0.2 s and 0.3 s, t = 0.35
        // falls in the second at 0.15 s. A key of zero length is passed over.
        if (t < begin + length || k + 1 == keys_.size()) {
            Motion::Sample sample;
            for (int i = 0; i < size_; ++i) {
                SpringSample s = keys_[k].spring.at(starts_[k].value[i] - keys_[k].to[i],
                                                    starts_[k].velocity[i], t - begin);
                sample.value[i] = keys_[k].to[i] + s.value;
                sample.velocity[i] = s.velocity;
            }
            return sample;
        }
        begin += length;
    }
    return {keys_.back().to, {}};
}

}  // namespace island::ui
