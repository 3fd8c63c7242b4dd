#include "island/shell/modifier_tap.h"

namespace island {

ModifierTap::ModifierTap(std::function<bool(std::uint32_t)> isTapKey, std::function<void()> action)
    : isTapKey_(std::move(isTapKey)), action_(std::move(action)) {}

void ModifierTap::keyPressed(std::uint32_t keycode, Time time) {
    // A held key repeats its press; only a new key changes anything.
    if (!held_.insert(keycode).second) return;
    if (held_.size() == 1 && isTapKey_(keycode)) {
        downAt_ = time;
    } else {
        downAt_.reset();
    }
}

void ModifierTap::keyReleased(std::uint32_t keycode, Time time) {
    held_.erase(keycode);
    if (!downAt_ || !held_.empty()) return;
    // Unsigned subtraction keeps the span right across the timestamp's wrap.
    bool quick = Time(time - *downAt_) < limit;
    downAt_.reset();
    if (quick) action_();
}

void ModifierTap::buttonPressed() {
    downAt_.reset();
}

}  // namespace island
