#pragma once

#include <functional>
#include <vector>

#include "island/protocol/session_types.h"
#include "island/store/keyed.h"

namespace island {

// Puts one server's index reply into the index, in place: the server's sessions that are not archived and
// not in the reply go, the reply's sessions are added or replaced. The other servers' sessions and the
// server's archived ones stay as they are, and so do sessions `touched` since the read began (an event
// told of them after the reply was taken) and `deleted` ones. `adjust` brings each replied session up to
// what the island heard since. Answers whether anything changed.
bool applyIndexReply(SessionMap<SessionItem>& items, const QUuid& server, std::vector<SessionItem> reply,
                     const SessionSet& touched, const SessionSet& deleted,
                     const std::function<void(const SessionKey&, SessionItem&)>& adjust);

}  // namespace island
