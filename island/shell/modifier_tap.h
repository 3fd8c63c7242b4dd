#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace island {

// Tells a lone tap of the island's modifier from the same key used in a shortcut. Fed with raw key and
// button events in server order, timed by the X server's millisecond timestamps (which wrap after 49
// days), so the answer does not depend on how late the events reach us.
//
// A tap: one of the modifier's keys goes down while no other key is held, and every key is up again less
// than 400 ms later with no other key or button pressed in between.
class ModifierTap {
  public:
    using Time = std::uint32_t;
    static constexpr Time limit = 400;

    // `isTapKey` says whether a key code belongs to the island's modifier; it is asked on every press, so a
    // changed setting applies at once.
    ModifierTap(std::function<bool(std::uint32_t keycode)> isTapKey, std::function<void()> action);

    void keyPressed(std::uint32_t keycode, Time time);
    void keyReleased(std::uint32_t keycode, Time time);
    void buttonPressed();

  private:
    std::function<bool(std::uint32_t)> isTapKey_;
    std::function<void()> action_;
    std::set<std::uint32_t> held_;
    std::optional<Time> downAt_;
};

}  // namespace island
