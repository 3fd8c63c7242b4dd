#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>
#include <vector>

namespace island::ui {

// Where a moving quantity stands and how fast it goes (per second).
struct SpringSample {
    double value = 0;
    double velocity = 0;
};

// A damped harmonic oscillator of unit mass: stiffness (2 pi / response)^2 and damping
// 4 pi dampingFraction / response. A fraction under 1 overshoots, 1 is critically damped, above 1 creeps in.
// `blendDuration` is how long an interrupting spring takes to hand over from the one it replaces.
struct Spring {
    double response = 0.55;
    double dampingFraction = 0.825;
    double blendDuration = 0;

    // The spring that takes about `duration` to arrive, bouncing by `bounce` (0 none, 1 forever; negative
    // values overdamp).
    static Spring withDuration(double duration, double bounce = 0);

    double angularFrequency() const;
    // The displacement from the target and its velocity `t` seconds after starting displaced by
    // `displacement` at `velocity`, in closed form.
    SpringSample at(double displacement, double velocity, double t) const;
    // When the displacement stays within `tolerance` from then on (infinite for an undamped spring).
    double settleTime(double displacement = 1, double velocity = 0, double tolerance = 0.001) const;

    friend bool operator==(const Spring&, const Spring&) = default;
};

enum class TimingCurve { linear, easeIn, easeOut, easeInOut };

// The curve's progress at `fraction` of its duration (both 0 ... 1), and the slope of progress per fraction.
double timingProgress(TimingCurve curve, double fraction);
double timingSlope(TimingCurve curve, double fraction);

// How a value moves to a new target: along a timing curve over a duration, or on a spring.
class Animation {
  public:
    static Animation spring(double response = 0.55, double dampingFraction = 0.825,
                            double blendDuration = 0) {
        return spring(Spring{response, dampingFraction, blendDuration});
    }
    static Animation spring(Spring spring) { return Animation(spring); }
    static Animation linear(double duration = 0.35) { return {TimingCurve::linear, duration}; }
    static Animation easeIn(double duration = 0.35) { return {TimingCurve::easeIn, duration}; }
    static Animation easeOut(double duration = 0.35) { return {TimingCurve::easeOut, duration}; }
    static Animation easeInOut(double duration = 0.35) { return {TimingCurve::easeInOut, duration}; }

    bool isSpring() const { return spring_.has_value(); }
    const std::optional<Spring>& springParameters() const { return spring_; }
    TimingCurve curve() const { return curve_; }
    double duration() const { return duration_; }

    friend bool operator==(const Animation&, const Animation&) = default;

  private:
    explicit Animation(Spring spring) : spring_(spring) {}
    Animation(TimingCurve curve, double duration) : curve_(curve), duration_(duration) {}

    std::optional<Spring> spring_;
    TimingCurve curve_ = TimingCurve::linear;
    double duration_ = 0;
};

// Values move as up to eight numbers (a fill colour and a shape's data together); unused lanes stay zero.
using AnimationVector = std::array<double, 8>;

// How each animatable type splits into numbers and back. Colours move as premultiplied RGBA so a fade
// to clear does not pass through the clear colour's black.
template <class T>
struct Animatable;

template <>
struct Animatable<double> {
    static constexpr int size = 1;
    static AnimationVector split(double value) { return {value, 0, 0, 0}; }
    static double join(const AnimationVector& v) { return v[0]; }
};
template <>
struct Animatable<QPointF> {
    static constexpr int size = 2;
    static AnimationVector split(QPointF p) { return {p.x(), p.y(), 0, 0}; }
    static QPointF join(const AnimationVector& v) { return {v[0], v[1]}; }
};
template <>
struct Animatable<QSizeF> {
    static constexpr int size = 2;
    static AnimationVector split(QSizeF s) { return {s.width(), s.height(), 0, 0}; }
    static QSizeF join(const AnimationVector& v) { return {v[0], v[1]}; }
};
template <>
struct Animatable<QRectF> {
    static constexpr int size = 4;
    static AnimationVector split(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
    static QRectF join(const AnimationVector& v) { return {v[0], v[1], v[2], v[3]}; }
};
template <>
struct Animatable<QColor> {
    static constexpr int size = 4;
    static AnimationVector split(const QColor& c);
    static QColor join(const AnimationVector& v);
};

// One animation of a vector from a starting state to a target, as a function of the seconds since it began.
// Starting one while another runs takes over its current value and velocity (springs keep the velocity; a
// timing curve starts from the value at rest) and, for a spring with a blend duration interrupting a spring,
// hands over from the old spring's motion to the new one linearly over that duration.
class Motion {
  public:
    Motion(const Animation& animation, const AnimationVector& from, const AnimationVector& velocity,
           const AnimationVector& to, int size, const Motion* interrupted = nullptr);

    struct Sample {
        AnimationVector value{};
        AnimationVector velocity{};
    };
    Sample at(double t) const;
    // When the motion has arrived (it reads exactly the target from then on).
    double duration() const { return duration_; }
    const AnimationVector& target() const { return to_; }

  private:
    Sample springAt(const Spring& spring, double t) const;

    Animation animation_;
    AnimationVector from_;
    AnimationVector velocity_;
    AnimationVector to_;
    int size_;
    std::optional<Spring> blendFrom_;  // the interrupted spring, while blending
    double duration_ = 0;
};

// One spring keyframe: move to `to` over `duration` seconds on `spring`, starting at `startVelocity` or, when
// absent, at the velocity the previous keyframe left. A spring slower than its keyframe is cut short there
// and the next keyframe starts from wherever it stood.
template <class T>
struct SpringKeyframe {
    T to;
    double duration;
    Spring spring = Spring::withDuration(0.5);
    std::optional<T> startVelocity{};
};

// A keyframe track over a vector: keyframes play in order from `initial` moving at `initialVelocity`; after
// the last the value rests on its target.
class KeyframeTrack {
  public:
    struct Key {
        AnimationVector to;
        double duration;
        Spring spring;
        std::optional<AnimationVector> startVelocity;
    };
    KeyframeTrack(const AnimationVector& initial, std::vector<Key> keys, int size,
                  const AnimationVector& initialVelocity = {});

    Motion::Sample at(double t) const;
    double duration() const { return duration_; }
    // Where the track comes to rest.
    const AnimationVector& target() const { return keys_.empty() ? starts_.front().value : keys_.back().to; }

  private:
    std::vector<Key> keys_;
    std::vector<Motion::Sample> starts_;  // the state each keyframe starts from
    int size_;
    double duration_ = 0;
};

template <class T>
std::vector<KeyframeTrack::Key> keyframeKeys(const std::vector<SpringKeyframe<T>>& keyframes) {
    std::vector<KeyframeTrack::Key> keys;
    keys.reserve(keyframes.size());
    for (const auto& k : keyframes) {
        std::optional<AnimationVector> velocity;
        if (k.startVelocity) velocity = Animatable<T>::split(*k.startVelocity);
        keys.push_back({Animatable<T>::split(k.to), k.duration, k.spring, velocity});
    }
    return keys;
}

template <class T>
KeyframeTrack makeKeyframeTrack(const T& initial, const std::vector<SpringKeyframe<T>>& keyframes) {
    return {Animatable<T>::split(initial), keyframeKeys(keyframes), Animatable<T>::size};
}

}  // namespace island::ui
