#pragma once

#include <cstdint>
#include <functional>
#include <set>

namespace island {

// Whether Shift alone is held (of Shift, Control, Alt and Super; Caps Lock plays no part), followed from the
// raw key events the shell already hears, so drawing on the screen arms without polling the keyboard.
class LoneShift {
  public:
    enum class Key { shift, other, none };
    // `classify` names what a key code is: Shift, another of the four modifiers, or none of them.
    explicit LoneShift(std::function<Key(std::uint32_t keycode)> classify);

    // Follows one raw key event; answers whether `alone()` changed.
    bool key(std::uint32_t keycode, bool down);
    bool alone() const { return !shift_.empty() && others_.empty(); }

  private:
    std::function<Key(std::uint32_t)> classify_;
    std::set<std::uint32_t> shift_;
    std::set<std::uint32_t> others_;
};

}  // namespace island
