#pragma once

#include <functional>

#include "island/shell/capture_key.h"

namespace island {

class X11Keys;

// One system-wide hot key, in the desktop app's terms. It acts only while `held` and registered; setting
// `held` grabs or releases it. The action lives and dies with the hot key, so a remade key leaves
// nothing behind.
class HotKey {
  public:
    HotKey(X11Keys& keys, HotKeySpec spec, std::function<void()> action);
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    void setHeld(bool held);
    bool held() const { return held_; }
    // The last grab succeeded: false while another client holds the key.
    bool registered() const { return registered_; }
    const HotKeySpec& spec() const { return spec_; }

    // Runs the action when a grabbed key in X terms is this hot key.
    bool matches(std::uint32_t keysym, std::uint16_t modifiers) const;
    void fire() const;

  private:
    X11Keys& keys_;
    HotKeySpec spec_;
    std::function<void()> action_;
    bool held_ = false;
    bool registered_ = false;
    bool grabbed_ = false;
};

}  // namespace island
