/*
 * Turns the hot key's spec into an X keysym and modifiers, grabs or releases them as `held`
 * changes, and matches key presses only while the grab stands.
 */
#include "island/shell/hot_key.h"

#include "island/shell/key_codes.h"
#include "island/shell/x11_keys.h"

namespace island {

HotKey::HotKey(X11Keys& keys, HotKeySpec spec, std::function<void()> action)
    : keys_(keys), spec_(spec), action_(std::move(action)) {}

// Releases through `keys_`, which must therefore outlive this object.
HotKey::~HotKey() {
    setHeld(false);
}

void HotKey::setHeld(bool held) {
    // A failed grab is not tried again by a repeated setHeld(true); it takes a release in between.
    if (held == held_) return;
    held_ = held;
    auto keysym = keysymForKeyCode(spec_.key);
    std::uint16_t modifiers = xModifiersForHotKeyMods(spec_.mods);
    if (!held) {
        if (grabbed_ && keysym) keys_.ungrab(*keysym, modifiers);
        grabbed_ = false;
        return;
    }
    // Releasing leaves `registered_` as the last attempt set it.
    grabbed_ = keysym && keys_.connected() && keys_.grab(*keysym, modifiers);
    registered_ = grabbed_;
}

bool HotKey::matches(std::uint32_t keysym, std::uint16_t modifiers) const {
    return grabbed_ && keysymForKeyCode(spec_.key) == keysym &&
           xModifiersForHotKeyMods(spec_.mods) == modifiers;
}

void HotKey::fire() const {
    if (action_) action_();
}

}  // namespace island
