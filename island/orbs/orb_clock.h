#pragma once

#include <string>
#include <unordered_map>

#include "island/orbs/orb_types.h"

namespace island::orbs {

// The dot orbs' shared clocks: all orbs with the same look and speed share one clock key and move in
// step. A clock never advances more than 100 ms times its speed in one step, so after a pause, a hidden
// stretch or a stall an orb resumes where it stopped.
class OrbClocks {
  public:
    // Advances the clock of `key` to the wall time `nowMs` and answers its own time in ms.
    double tick(const std::string& key, double nowMs, double speed);

  private:
    struct Entry {
        double t = 0;
        double last = 0;
    };
    std::unordered_map<std::string, Entry> clocks_;  // never shrinks
};

// The process's clocks (main thread only).
OrbClocks& orbClocks();

// "working@1.0": the look's raw value, "@" and the speed as a decimal number.
std::string clockKey(Look look, double speed);

// The voice and lens orbs' one clock: a phase that runs at the given rate, and a spin that winds up while
// transcribing and runs on to the next full turn afterwards.
class OrbClock {
  public:
    struct Reading {
        double t = 0;     // phase units, 0 ... 3600
        double spin = 0;  // radians, 0 ... 2 pi
        double curl = 0;  // 0 ... 1
    };

    // `now` in seconds; a time not after the last step changes nothing.
    Reading advance(double now, double rate, bool working);

  private:
    double phase_ = 0;
    double spin_ = 0;
    double curl_ = 0;
    bool started_ = false;
    double last_ = 0;
};

// The process's voice-orb clock (main thread only): a new or rebuilt orb continues its phase and spin.
OrbClock& sharedOrbClock();

}  // namespace island::orbs
