#pragma once

#include <functional>
#include <vector>

#include "island/protocol/reader.h"
#include "island/protocol/session_types.h"
#include "island/store/keyed.h"

namespace island {

// One server's session index as a `list_session_index_items` reply lists it, already in the form the
// Store's `items` hold: it is read on the worker thread that decodes the reply, so that applying it on the
// main thread moves its entries in instead of allocating them. Its keys name no server until it is compared
// (`compareIndex` fills it in). When the reply lists a session twice, the later entry counts.
struct SessionIndex {
    SessionMap<SessionItem> items;

    static SessionIndex read(const Value& list);
};

// Gives the item the last status heard for it, when that is not older than the item's (compared as text:
// the event wins a tie). Doing it twice changes nothing more.
void layStatus(const SessionMap<StatusEvent>& statuses, const SessionKey& key, SessionItem& item);

// One server's sessions as the index held them when a reply came, with what the island had heard of them,
// for comparing the reply on a worker thread. The entries are borrowed from the index, which neither changes
// nor frees them until the comparison is over (IndexPart pins them).
struct HeldSessions {
    QUuid server;
    std::vector<const SessionMap<SessionItem>::value_type*> entries;
    SessionMap<StatusEvent> statuses;  // of this server's sessions, those that carry their time
    SessionSet deleted;                // of this server's sessions
};

// The server's entries (`entries`, what the index holds of it), with its entries of `statuses` and `deleted`.
HeldSessions heldSessions(const SessionMap<SessionItem>& entries, const QUuid& server,
                          const SessionMap<StatusEvent>& statuses, const SessionSet& deleted);

// What an index reply changes, as a worker found it against `HeldSessions`.
struct IndexChanges {
    // Sessions that are new or differ from what the index held, with the heard statuses laid over them and
    // their keys naming the server: what applying moves into the index. Deleted sessions are left out.
    SessionMap<SessionItem> fresh;
    // Sessions the index held, not archived, that the reply no longer lists.
    std::vector<SessionKey> gone;
};

// Compares a reply with the sessions the index held (on a worker thread). Replied sessions alike to the held
// ones are freed here, so an unchanged index costs the main thread nothing per session.
IndexChanges compareIndex(SessionIndex reply, const HeldSessions& held);

// Puts what a comparison found into the server's entries of the index (`items`), in place. Sessions `touched` since the read began (an event
// told of them after the reply was taken) keep what the events made of them; a touched session that the
// index does not hold is checked again against `deleted` and given `adjust` (what the island heard since).
// Nothing else of the index is read per session: the comparison stands for every session it did not name,
// which holds as long as nothing but events that touch sessions changed the server's sessions meanwhile.
// Answers whether anything changed. Replaced values are left in `changes.fresh`, for `freeInBackground`.
bool applyIndexChanges(SessionMap<SessionItem>& items, IndexChanges& changes, const SessionSet& touched,
                       const SessionSet& deleted,
                       const std::function<void(const SessionKey&, SessionItem&)>& adjust);

// Frees entries on a worker thread: tens of thousands of them take the main thread milliseconds to free.
void freeInBackground(SessionMap<SessionItem> rest);

}  // namespace island
