#pragma once

#include <functional>

#include "island/protocol/reader.h"
#include "island/protocol/session_types.h"
#include "island/store/keyed.h"

namespace island {

// One server's session index as a `list_session_index_items` reply lists it, already in the form the
// Store's `items` hold: it is read on the worker thread that decodes the reply, so that applying it on the
// main thread moves its entries in instead of allocating them. Its keys name no server until it is applied
// (`applyIndexReply` fills it in). When the reply lists a session twice, the later entry counts.
struct SessionIndex {
    SessionMap<SessionItem> items;

    static SessionIndex read(const Value& list);
};

// Puts one server's index reply into the index, in place: the server's sessions that are not archived and
// not in the reply go, the reply's sessions are added or replaced. The other servers' sessions and the
// server's archived ones stay as they are, and so do sessions `touched` since the read began (an event
// told of them after the reply was taken) and `deleted` ones. `adjust` brings each replied session up to
// what the island heard since. Answers whether anything changed. What the index did not take (entries it
// already held alike, and the values that were replaced) is left in `reply`, for `freeInBackground`.
bool applyIndexReply(SessionMap<SessionItem>& items, const QUuid& server, SessionIndex& reply,
                     const SessionSet& touched, const SessionSet& deleted,
                     const std::function<void(const SessionKey&, SessionItem&)>& adjust);

// Frees what an applied reply left on a worker thread: tens of thousands of entries take the main thread
// milliseconds to free.
void freeInBackground(SessionIndex rest);

}  // namespace island
