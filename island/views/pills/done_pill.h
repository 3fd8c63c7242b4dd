#pragma once

// The pill of finished sessions: a headline while collapsed; under the pointer, when there is more to show,
// a scrolling list of the sessions and their waiting tasks as waiting cards.

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "island/protocol/bot_types.h"
#include "island/protocol/keys.h"
#include "island/support/clock.h"
#include "island/ui/view.h"
#include "island/views/pills/waiting_card.h"

namespace island::views {

// One waiting task as its card shows it: the task, its need and the Composer's merge of it.
struct DoneTask {
    WaitingTask task{};
    std::optional<std::string> need{};
    bool merging = false;
    std::optional<std::string> failed{};
};

// One finished session: its title (its bot's name for a bot's), the desktop app's note and its waiting tasks.
struct DoneItem {
    SessionKey key{};
    QString title{};
    std::optional<QString> note{};
    std::vector<DoneTask> rows{};
    std::optional<Bot> bot{};
};

struct DonePillModel {
    bool notch = true;
    double notchHeight = 0;
    std::vector<DoneItem> items{};  // newest first
    bool glowing = false;
    std::optional<std::string> confirming{};  // a task whose card starts out asking for the method
    bool expanded = false;                    // the list shows from the start (the pills view: never)
    std::function<void(const SessionKey&)> open{};
    std::function<void(const SessionKey&)> openInApp{};
    std::function<void(const SessionKey&, const WaitingTask&)> openTask{};
    std::function<void(const SessionKey&, const WaitingTask&, const std::string& method)> merge{};
    std::function<void(bool inside)> hover{};
};

// The header's text. One session: its waiting tasks ("1 task waiting on you"), else its note, else "Done".
// Otherwise, when some session has no waiting task: the number of sessions and " updates" (`waiting`: some
// session has a note) or " tasks done"; when every one has some (or there are none): the number of waiting
// tasks and " tasks waiting on you".
QString doneHeadline(const std::vector<DoneItem>& items, bool waiting);

// The list's height without waiting tasks: rows of 26 points with 4 between them, five at most.
double doneListHeight(int sessions);

// How long the pill stays open after the pointer leaves.
inline constexpr Duration doneCollapse{150};

ui::View DonePill(DonePillModel model);

struct DoneSessionsModel {
    std::vector<DoneItem> items{};  // newest first
    std::function<void(const SessionKey&)> open{};
    std::function<void(const SessionKey&)> openInApp{};
};
// The done pill's sessions where the shown island card lists them, as the pill is not drawn then and its
// panel never takes the keys: the pill's headline, then a row a session with its title, which opens it, its
// note and "Open in app".
ui::View DoneSessions(DoneSessionsModel model);

}  // namespace island::views
