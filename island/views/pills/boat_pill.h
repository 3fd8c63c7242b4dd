#pragma once

// The pill of a machine that stops at a set time: its name, a live countdown that turns red in the last two
// minutes, and the choices to extend its life or dismiss the warning. The choices row also serves the island
// card's boat line.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "island/protocol/boat_alert.h"
#include "island/support/clock.h"
#include "island/ui/view.h"

namespace island::views {

// Extensions move in steps of 30 minutes between 30 minutes and 720 hours.
inline constexpr int extendStep = 30;
inline constexpr int extendLeast = 30;
inline constexpr int extendMost = 43200;
inline constexpr int extendFirst = 120;

// An extension as the row shows it: "30m", "1h", "1h 30m", "2h"; 0 gives "".
QString extendLabel(int minutes);

// Whether the countdown shows red: a known stop time at most 120 s away, or past.
bool countdownUrgent(const BoatAlert& alert, WallTime now);

struct BoatExtendChoicesModel {
    double size = 12;  // the row's base font size
    // An extension of this boat is on its way (the Composer's, so it survives the row going and coming).
    bool extending = false;
    std::function<void(int minutes)> extend{};
    std::function<void()> dismiss{};  // none: no Dismiss button
};
// The minutes to ask for, starting at `extendFirst` whenever the row is made, its steps, Dismiss and Extend.
ui::View BoatExtendChoices(BoatExtendChoicesModel model);

struct BoatPillModel {
    bool notch = true;
    double notchHeight = 0;
    BoatAlert alert{};
    std::optional<std::string> refused{};  // why the last extension of this boat failed
    bool extending = false;
    std::function<void(int minutes)> extend{};
    std::function<void()> dismiss{};
    bool glowing = false;
};
ui::View BoatPill(BoatPillModel model);

}  // namespace island::views
