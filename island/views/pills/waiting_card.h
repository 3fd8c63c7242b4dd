#pragma once

// One waiting task in the expanded done pill, and the two small pieces the pill's header and rows share:
// a done title that brightens under the pointer and the open-in-app button.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "island/protocol/waiting_task.h"
#include "island/store/session_items.h"
#include "island/ui/view.h"

namespace island::views {

// The merge methods as (value, label), in the order the card offers them.
struct MergeMethod {
    const char* value;
    const char* label;
};
inline constexpr MergeMethod mergeMethods[] = {
    {"rebase", "Rebase"}, {"merge", "Merge"}, {"squash", "Squash"}};

// Why the task waits on the user. The index's entry for the task's session, when there is one, decides: its
// need, unless it was recorded before the session's last change (stale) or either time does not read. A
// session the index does not know falls back on the task's own need.
std::optional<std::string> waitingNeed(const SessionItems& items, const WaitingTask& task);

struct WaitingCardModel {
    WaitingTask task{};
    std::optional<std::string> need{};  // waitingNeed() of the task
    // The Composer's merge of this task: running, and why the last one failed.
    bool merging = false;
    std::optional<std::string> failed{};
    bool confirming = false;  // the merge control starts out asking for the method
    std::function<void()> open{};
    std::function<void(const std::string& method)> merge{};
};
// A face drawn from the task's id, its title, pull request, age, need and merge control. A click shows the
// task's session in the desktop app.
ui::View WaitingCard(WaitingCardModel model);

// A session's title ("Untitled" when empty) at most `cap` points wide, brighter under the pointer.
ui::View DoneTitle(const QString& title, double cap);

// "Open in app", with the key chord that does the same when `chord`.
ui::View OpenInAppButton(bool chord, std::function<void()> action);

}  // namespace island::views
