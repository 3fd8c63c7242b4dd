/*
 * Turns level and state changes into smoothed orb frames and decides when frames are produced at
 * all. The setters pass new values to the inputs, which retarget four animations at the present
 * orb time; a change of state or visibility then restarts the rest countdown and starts or stops
 * the frame timer. While the orb runs, each frame callback steps the orb clock, draws and
 * schedules its successor. The rest flag must be updated before the frame timer is looked at,
 * because running() reads it.
 */
#include "island/orbs/orb_driver.h"

#include <algorithm>
#include <cmath>

namespace island::orbs {

double shapedLevel(Dictation state, float level) {
    if (state != Dictation::recording) return 0;
    // The factor is 1/32, the width of the range from -50 to -18 dB: a level of 0.1 is -20 dB and
    // gives 30/32 = 0.9375. The floor keeps zero and negative levels out of the logarithm, and a
    // NaN also ends up as the floor because std::max keeps its first argument when the comparison
    // fails.
    double a = (20 * std::log10(std::max(0.000001, static_cast<double>(level))) + 50) * 0.03125;
    if (!(a > 0)) return 0;  // below 0, and not a number
    return std::min(a, 1.0);
}

double orbSeconds(WallTime time) {
    constexpr double referenceDate = 978307200;  // 2001-01-01 00:00 UTC in Unix seconds
    return std::chrono::duration<double>(time.time_since_epoch()).count() - referenceDate;
}

void OrbInputs::set(float level, Dictation state, double now) {
    level_ = level;
    state_ = state;
    // The shaped level depends on the state too, so leaving recording sends both springs to 0 even
    // if the raw level stays high.
    double a = shapedLevel(state, level);
    levelSmooth_.retarget(a, now);
    energySmooth_.retarget(a, now);
    recSmooth_.retarget(state == Dictation::starting || state == Dictation::recording ? 1 : 0, now);
    workSmooth_.retarget(state == Dictation::transcribing ? 1 : 0, now);
}

OrbFrame OrbInputs::frame(double size, double now, OrbClock& clock) const {
    OrbFrame frame;
    frame.size = size;
    frame.level = levelSmooth_.at(now).value;
    frame.energy = energySmooth_.at(now).value;
    frame.rec = recSmooth_.at(now).value;
    frame.work = workSmooth_.at(now).value;
    // Idle runs at 0.35, transcribing at 0.95 and full-energy recording at 1.45. The slow energy
    // is used so that speed does not jump with each syllable.
    double rate = 0.35 + 0.8 * frame.rec + 0.6 * frame.work + 0.3 * frame.energy;
    auto reading = clock.advance(now, rate, state_ == Dictation::transcribing);
    frame.t = reading.t;
    frame.spin = reading.spin;
    frame.curl = reading.curl;
    return frame;
}

OrbDriver::OrbDriver(Clock& clock, double size, Draw draw, OrbClock& orbClock)
    : clock_(clock), orbClock_(orbClock), size_(size), draw_(std::move(draw)) {
    restartRest();
    followRunning();
}

void OrbDriver::setLevel(float level) {
    // A level change leaves the rest countdown alone, so sound cannot wake a resting orb.
    if (level == inputs_.level()) return;
    inputs_.set(level, inputs_.state(), orbSeconds(clock_.now()));
}

void OrbDriver::setState(Dictation state) {
    if (state == inputs_.state()) return;
    inputs_.set(inputs_.level(), state, orbSeconds(clock_.now()));
    restartRest();
    followRunning();
}

void OrbDriver::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    restartRest();
    followRunning();
}

// The rest task: keyed by the state, or by nothing while hidden. Each new key wakes the orb; only an idle,
// shown orb goes to rest, 3 s later.
void OrbDriver::restartRest() {
    // A countdown begun under the old state must not fire under the new one.
    restTimer_.cancel();
    resting_ = false;
    if (inputs_.state() != Dictation::idle || hidden_) return;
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
    // A frame already pending is kept, so repeated changes do not start a second chain of frames.
    if (!frameTimer_.isActive()) scheduleFrame(Duration(0));
}

void OrbDriver::scheduleFrame(Duration delay) {
    frameTimer_ = clock_.after(delay, [this] {
        // Returning without scheduling is what ends the chain.
        if (!running()) return;
        step();
        scheduleFrame(frameInterval);
    });
}

OrbFrame OrbDriver::step() {
    OrbFrame frame = inputs_.frame(size_, orbSeconds(clock_.now()), orbClock_);
    // Calling an empty std::function throws, so a driver without a draw target just computes the
    // frame.
    if (draw_) draw_(frame);
    return frame;
}

}  // namespace island::orbs
