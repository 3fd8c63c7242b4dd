#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "island/protocol/session_types.h"
#include "island/store/keyed.h"
#include "island/store/session_items.h"
#include "island/support/clock.h"

namespace island {

// One row of the task list: a session and its item as the Store holds them. The pointers are into the
// Store's index and stay good until the index next changes, so the list is read afresh for each use.
struct Listed {
    const SessionKey* key = nullptr;
    const SessionItem* item = nullptr;
    WallTime modified;  // `item->modified`, parsed; the earliest time when it does not read
};

// Sessions idle this long leave the task list.
constexpr std::chrono::seconds taskListCutOff{259'200};

// The name of the bot whose chat a session is, if it is one: a bot's chats are found by the bot's name.
using BotName = std::function<std::optional<std::string>(const SessionKey&)>;

// The sessions the task list offers, newest first: not hidden, archived or put aside, changed after
// `now` minus the cut-off, and matching `search` (trimmed of white space, any case) in the title or the
// project's last folder name, or for a bot's chat in the bot's name.
//
// Times are compared as dates, not as text, so "…:05Z" and "…:05.500Z" order by the instant they name; any
// form ISO 8601 allows reads (`readDate`), and an item whose time still does not read is listed last.
// Each time is parsed as the list is built, which costs less than looking a parsed time up.
std::vector<Listed> listTasks(const SessionItems& items, WallTime now, std::string_view search,
                              const BotName& botName);

// Orders rows newest first; rows of the same time keep their order.
void orderTasks(std::vector<Listed>& rows);

// The last folder name of a path, ignoring a trailing "/".
std::string_view lastComponent(std::string_view path);

}  // namespace island
