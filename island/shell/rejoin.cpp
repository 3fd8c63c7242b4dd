#include "island/shell/rejoin.h"

namespace island {

Rejoin::Rejoin(Clock& clock, std::function<bool()> lost, std::function<void()> rejoin)
    : clock_(clock), lost_(std::move(lost)), rejoin_(std::move(rejoin)) {}

void Rejoin::start(int tries) {
    // A new start replaces attempts still pending.
    next_.cancel();
    if (tries <= 0 || !lost_()) return;
    rejoin_();
    next_ = clock_.after(interval, [this, tries] { start(tries - 1); });
}

}  // namespace island
