/*
 * Turns wall time into animation time for orbs that share a clock. Both kinds of clock cap a step
 * at a tenth of a second and ignore a time that is not later than the last, so several orbs can
 * ask within one frame and the clock moves once.
 */
#include "island/orbs/orb_clock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace island::orbs {

double OrbClocks::tick(const std::string& key, double nowMs, double speed) {
    auto found = clocks_.find(key);
    if (found == clocks_.end()) {
        clocks_.emplace(key, Entry{0, nowMs});
        return 0;
    }
    Entry& entry = found->second;
    if (entry.last < nowMs) {
        entry.t += std::min(nowMs - entry.last, 100.0) * speed;
        entry.last = nowMs;
    }
    return entry.t;
}

OrbClocks& orbClocks() {
    static OrbClocks clocks;
    return clocks;
}

std::string clockKey(Look look, double speed) {
    char digits[32];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, speed);
    std::string printed(digits, error == std::errc() ? end : digits);
    // A whole speed prints without a point, so 1 becomes 1.0; the n spares inf and nan.
    if (printed.find_first_of(".en") == std::string::npos) printed += ".0";
    return std::string(rawValue(look)) + "@" + printed;
}

OrbClock::Reading OrbClock::advance(double now, double rate, bool working) {
    constexpr double turn = 2 * std::numbers::pi;
    if (now > (started_ ? last_ : 0)) {
        if (started_) {
            double dt = std::min(0.1, now - last_);
            phase_ += rate * dt;
            // Curl stays pulled toward 1 until the spin has run out, then falls with a time
            // constant of 0.15 s at any frame rate.
            double target = working || spin_ > 0 ? 1 : 0;
            curl_ += (target - curl_) * (1 - std::exp(-dt / 0.15));
            if (working) {
                spin_ += 2.6 * curl_ * dt;
            } else if (spin_ > 0) {
                double next = std::ceil(spin_ / turn) * turn;
                // The speed shrinks with the angle left, 8 rad/s at 1 rad, but the floor of 4
                // makes it arrive.
                double speed = std::max(4.0, 8 * (next - spin_));
                spin_ = std::min(next, spin_ + speed * dt);
                if (spin_ >= next - 0.002) spin_ = 0;
            }
        }
        started_ = true;
        last_ = now;
    }
    return {std::fmod(phase_, 3600), std::fmod(spin_, turn), curl_};
}

OrbClock& sharedOrbClock() {
    static OrbClock clock;
    return clock;
}

}  // namespace island::orbs
