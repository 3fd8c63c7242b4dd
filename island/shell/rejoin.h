#pragma once

#include <functional>

#include "island/support/clock.h"

namespace island {

// Brings a panel back to the desktop the user looks at when a desktop switch left it behind: up to a few
// attempts, 0.2 s apart, each stopping once the panel is hidden or back.
class Rejoin {
  public:
    // `lost`: the panel is shown but not on the current desktop. `rejoin`: asks for every desktop again.
    Rejoin(Clock& clock, std::function<bool()> lost, std::function<void()> rejoin);

    void start(int tries = defaultTries);

    static constexpr int defaultTries = 5;
    static constexpr Duration interval{200};

  private:
    Clock& clock_;
    std::function<bool()> lost_;
    std::function<void()> rejoin_;
    Timer next_;
};

// Everything that can leave the panels behind (a desktop switch, the computer or its screens waking)
// re-joins the island panel, then the pills panel, each with a round of its own.
class PanelsRejoin {
  public:
    enum class Which { island, pills };

    PanelsRejoin(Clock& clock, std::function<bool(Which)> lost, std::function<void(Which)> rejoin);

    void start();
    // One panel alone, as it shows.
    void start(Which panel) { (panel == Which::island ? island_ : pills_).start(); }
    // Points a source's callback at `start`.
    void follow(std::function<void()>& trigger) {
        trigger = [this] { start(); };
    }

  private:
    Rejoin island_;
    Rejoin pills_;
};

}  // namespace island
