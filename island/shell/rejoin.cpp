/*
 * Runs rounds of attempts on the clock, where a round is a chain of timers, each calling start
 * with one try fewer. Two independent rounds serve the two panels.
 */
#include "island/shell/rejoin.h"

namespace island {

Rejoin::Rejoin(Clock& clock, std::function<bool()> lost, std::function<void()> rejoin)
    : clock_(clock), lost_(std::move(lost)), rejoin_(std::move(rejoin)) {}

void Rejoin::start(int tries) {
    // A new start replaces attempts still pending.
    next_.cancel();
    // Checked before each attempt, so five tries ask at 0, 200, 400, 600 and 800 ms, and the timer
    // at 1000 ms ends the round.
    if (tries <= 0 || !lost_()) return;
    rejoin_();
    next_ = clock_.after(interval, [this, tries] { start(tries - 1); });
}

PanelsRejoin::PanelsRejoin(Clock& clock, std::function<bool(Which)> lost, std::function<void(Which)> rejoin)
    : island_(
          clock, [lost] { return lost(Which::island); }, [rejoin] { rejoin(Which::island); }),
      pills_(
          clock, [lost] { return lost(Which::pills); }, [rejoin] { rejoin(Which::pills); }) {}

void PanelsRejoin::start() {
    island_.start();
    pills_.start();
}

}  // namespace island
