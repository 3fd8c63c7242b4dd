#pragma once

// The pill that counts the tasks waiting on the user. A click, or the pointer resting on it for a moment,
// runs its action once per visit of the pointer.

#include <QString>
#include <functional>
#include <optional>

#include "island/protocol/bot_types.h"
#include "island/support/clock.h"
#include "island/ui/view.h"

namespace island::views {

struct AttentionPillModel {
    bool notch = true;
    double notchHeight = 0;
    int count = 0;
    std::optional<Bot> bot{};
    bool glowing = false;
    std::function<void()> action{};
};

// How long the pointer rests on the pill before it acts.
inline constexpr Duration attentionDwell{150};

// "1 task needs attention", "2 tasks need attention"; 0 takes the plural.
QString attentionHeadline(int count);

ui::View AttentionPill(AttentionPillModel model);

}  // namespace island::views
