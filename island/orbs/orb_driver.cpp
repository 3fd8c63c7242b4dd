#include "island/orbs/orb_driver.h"

#include <algorithm>
#include <cmath>

namespace island::orbs {

double shapedLevel(Dictation state, float level) {
    if (state != Dictation::recording) return 0;
    double a = (20 * std::log10(std::max(0.000001, static_cast<double>(level))) + 50) * 0.03125;
    if (!(a > 0)) return 0;  // below 0, and not a number
    return std::min(a, 1.0);
}

double orbSeconds(WallTime time) {
    constexpr double referenceDate = 978307200;  // 2001-01-01 00:00 UTC in Unix seconds
    return std::chrono::duration<double>(time.time_since_epoch()).count() - referenceDate;
}

OrbDriver::OrbDriver(Clock& clock, double size, Draw draw, OrbClock& orbClock)
    : clock_(clock), orbClock_(orbClock), size_(size), draw_(std::move(draw)) {
    restartRest();
    followRunning();
}

void OrbDriver::setLevel(float level) {
    if (level == level_) return;
    level_ = level;
    retarget();
}

void OrbDriver::setState(Dictation state) {
    if (state == state_) return;
    state_ = state;
    retarget();
    restartRest();
    followRunning();
}

void OrbDriver::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    restartRest();
    followRunning();
}

void OrbDriver::retarget() {
    double now = orbSeconds(clock_.now());
    double a = shapedLevel(state_, level_);
    levelSmooth_.retarget(a, now);
    energySmooth_.retarget(a, now);
    recSmooth_.retarget(state_ == Dictation::starting || state_ == Dictation::recording ? 1 : 0, now);
    workSmooth_.retarget(state_ == Dictation::transcribing ? 1 : 0, now);
}

// The rest task: keyed by the state, or by nothing while hidden. Each new key wakes the orb; only an idle,
// shown orb goes to rest, 3 s later.
void OrbDriver::restartRest() {
    restTimer_.cancel();
    resting_ = false;
    if (state_ != Dictation::idle || hidden_) return;
    restTimer_ = clock_.after(restAfter, [this] {
        resting_ = true;
        followRunning();
    });
}

void OrbDriver::followRunning() {
    if (!running()) {
        frameTimer_.cancel();
        return;
    }
    if (!frameTimer_.isActive()) scheduleFrame(Duration(0));
}

void OrbDriver::scheduleFrame(Duration delay) {
    frameTimer_ = clock_.after(delay, [this] {
        if (!running()) return;
        step();
        scheduleFrame(frameInterval);
    });
}

OrbFrame OrbDriver::step() {
    double now = orbSeconds(clock_.now());
    OrbFrame frame;
    frame.size = size_;
    frame.level = levelSmooth_.at(now).value;
    frame.energy = energySmooth_.at(now).value;
    frame.rec = recSmooth_.at(now).value;
    frame.work = workSmooth_.at(now).value;
    double rate = 0.35 + 0.8 * frame.rec + 0.6 * frame.work + 0.3 * frame.energy;
    auto reading = orbClock_.advance(now, rate, state_ == Dictation::transcribing);
    frame.t = reading.t;
    frame.spin = reading.spin;
    frame.curl = reading.curl;
    if (draw_) draw_(frame);
    return frame;
}

}  // namespace island::orbs
