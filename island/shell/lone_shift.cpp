/*
 * Sorts held modifier keys into two sets by key code and reports each change in whether Shift is
 * held alone.
 */
#include "island/shell/lone_shift.h"

namespace island {

LoneShift::LoneShift(std::function<Key(std::uint32_t)> classify) : classify_(std::move(classify)) {}

bool LoneShift::key(std::uint32_t keycode, bool down) {
    const Key kind = classify_ ? classify_(keycode) : Key::none;
    if (kind == Key::none) return false;
    const bool before = alone();
    auto& held = kind == Key::shift ? shift_ : others_;
    if (down) {
        // Sets make a repeated press or an unmatched release change nothing.
        held.insert(keycode);
    } else {
        held.erase(keycode);
    }
    return alone() != before;
}

}  // namespace island
