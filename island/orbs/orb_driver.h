#pragma once

#include <functional>

#include "island/composer/composer_types.h"
#include "island/orbs/orb_clock.h"
#include "island/orbs/smooth.h"
#include "island/support/clock.h"

namespace island::orbs {

// One frame of the voice or lens orb.
struct OrbFrame {
    double size = 0;    // side of the square orb in points
    double t = 0;       // the shared clock's phase, 0 ... 3600
    double spin = 0;    // radians, 0 ... 2 pi
    double curl = 0;    // 0 ... 1
    double level = 0;   // shaped input level, fast smoothing, 0 ... 1
    double energy = 0;  // the same, slow smoothing
    double rec = 0;     // smoothed weight of starting and recording
    double work = 0;    // smoothed weight of transcribing

    bool operator==(const OrbFrame&) const = default;
};

// The microphone level read in decibels: -50 dB gives 0, -18 dB gives 1; 0 outside recording.
double shapedLevel(Dictation state, float level);

// Seconds since 1 January 2001, the orb clocks' time scale.
double orbSeconds(WallTime time);

// The orb's inputs and their smoothing, with no scheduling of its own: the level read in decibels through
// a fast and a slow spring, and the weights of recording and transcribing through 0.45 s eases.
class OrbInputs {
  public:
    // Takes new inputs at `now` (orb seconds); unchanged values leave their animations alone.
    void set(float level, Dictation state, double now);
    // The frame at `now`, stepping `clock` once.
    OrbFrame frame(double size, double now, OrbClock& clock) const;

    Dictation state() const { return state_; }
    float level() const { return level_; }

  private:
    float level_ = 0;
    Dictation state_ = Dictation::idle;
    Smooth levelSmooth_{Animation::spring(0.15), 0};
    Smooth energySmooth_{Animation::spring(1.0), 0};
    Smooth recSmooth_{Animation::easeInOut(0.45), 0};
    Smooth workSmooth_{Animation::easeInOut(0.45), 0};
};

// Turns the microphone level, the dictation state and the time into one frame at most 60 times a second
// and hands each to `draw`. Frames stop while the island is off screen (`setHidden`) and 3 s after
// dictation turns idle (rest); any change of state, or of hidden, wakes the orb first. A resting or
// hidden orb schedules nothing at all.
class OrbDriver {
  public:
    using Draw = std::function<void(const OrbFrame&)>;

    OrbDriver(Clock& clock, double size, Draw draw, OrbClock& orbClock = sharedOrbClock());

    void setLevel(float level);
    void setState(Dictation state);
    // The island's `motionPaused`: true while the island is not on screen.
    void setHidden(bool hidden);

    Dictation state() const { return inputs_.state(); }
    bool resting() const { return resting_; }
    // The timeline is asking for frames.
    bool running() const { return !hidden_ && !resting_; }

    // Computes the frame at the clock's present time and hands it to `draw` (what the timeline does).
    OrbFrame step();

    static constexpr Duration frameInterval{17};  // at most 60 frames a second
    static constexpr Duration restAfter{3000};

  private:
    void restartRest();
    void followRunning();
    void scheduleFrame(Duration delay);

    Clock& clock_;
    OrbClock& orbClock_;
    double size_;
    Draw draw_;
    OrbInputs inputs_;
    bool hidden_ = false;
    bool resting_ = false;
    Timer frameTimer_;
    Timer restTimer_;
};

}  // namespace island::orbs
