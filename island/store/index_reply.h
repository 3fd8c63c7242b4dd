#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "island/protocol/reader.h"
#include "island/protocol/session_types.h"
#include "island/store/keyed.h"

namespace island {

// Gives the item the last status heard for it, when that is not older than the item's (compared as
// instants, an unreadable time before any other: the event wins a tie). Doing it twice changes nothing more.
void layStatus(const SessionMap<StatusEvent>& statuses, const SessionKey& key, SessionItem& item);

using HeldEntry = SessionMap<SessionItem>::value_type;

// One server's held sessions by id, for the comparisons of its index reads. It is kept between reads and
// brought up to date from the entries that came and went since (`HeldSessions`), so a re-read neither walks
// every entry on the main thread nor hashes every id again. Only the comparison of the server's reply
// reads or changes it, one at a time.
class HeldIds {
  public:
    struct Slot {
        const HeldEntry* entry = nullptr;  // none: a free slot
        uint64_t listedIn = 0;             // the last read that listed it
        uint32_t hash = 0;                 // of the entry's id (its low bits)
        uint32_t listedAt = 0;             // where the last read that listed it did, among what it listed
    };

    // The entry held under `id`, if any.
    Slot* find(std::string_view id);
    // Holds `entry` under its id, in place of any entry held under it before.
    void put(const HeldEntry* entry);
    // Lets go of the entry whose key is `key` (that very object), if it is the one held under its id.
    void remove(const SessionKey& key);
    // Holds these entries alone.
    void reset(const std::vector<const HeldEntry*>& entries);
    std::size_t size() const { return count_; }
    // Calls `visit(slot)` for each entry held.
    template <typename F>
    void forEach(F&& visit) {
        for (Slot& slot : slots_) {
            if (slot.entry && slot.entry != gone()) visit(slot);
        }
    }

    // A read of the server's reply: `listed` answers the entry held under each listed id, if any, and marks
    // it listed in the read (`reads`). A server lists its sessions in much the same order each time, so each
    // id is first looked for where the last read listed the entry after the one found before; only the ids
    // found elsewhere cost a probe of the table, whose slots lie scattered across megabytes. `endRead` keeps
    // the order of a read that went through; `abandonRead` forgets it (a read that failed half way has marked
    // slots with places in an order that will not be kept).
    void beginRead();
    const HeldEntry* listed(std::string_view id);
    void endRead();
    void abandonRead();

    // The fingerprints of listed objects (`Value::fingerprint`) that read as exactly their entries. An object
    // whose fingerprint is that of the one the last read listed at the same place, and read as its entry, is
    // that entry's still, unless the entry was changed since: so it is known alike without reading it or
    // its entry. `nextAlike` answers that entry, if so, and `takeAlike` lists it. `alike` records the
    // fingerprint of the object the last `listed` answered an entry for, found alike with it (none for an
    // entry listed twice in a read). `changed` forgets the fingerprint of an entry changed in place since the
    // last read; `forgetPrints` forgets them all.
    const HeldEntry* nextAlike(std::uint64_t print) const;
    void takeAlike();
    void alike(std::uint64_t print);
    void changed(const HeldEntry* entry);
    void forgetPrints();

    uint64_t reads = 0;

  private:
    // The mark of a slot whose entry was let go of (probes go on past it).
    static const HeldEntry* gone() { return reinterpret_cast<const HeldEntry*>(&goneMark); }
    static const char goneMark;
    void grow(std::size_t least);
    Slot* findHashed(std::string_view id, uint32_t hash);

    // Open addressing, linear probes, kept at most half full (marks included): the slots lie side by side,
    // so a probe reads no entry but the one whose hash matches. An entry stays alive until the lookup has
    // let go of it.
    std::vector<Slot> slots_;
    std::size_t count_ = 0;  // entries held
    std::size_t used_ = 0;   // entries held and marks

    // What a read listed, in its order, with each entry's slot and the fingerprint of the object that read
    // as it (0: none). Each entry is listed once at most, at its slot's `listedAt` (a place whose entry is
    // null lists none). `order_` is the last read's: an entry that goes leaves it and one put in another's
    // place takes that place, without a fingerprint (its entries stay alive only as long as the lookup
    // holds them); it is forgotten whenever the table grows (its slots move) and by a read that failed.
    // `next_` is being made by the read that runs.
    struct Listed {
        const HeldEntry* entry;
        uint32_t slot;
        uint64_t print = 0;
    };
    // The last read's place for the slot's entry, if it listed it.
    Listed* lastListing(const Slot& slot);
    std::vector<Listed> order_;
    std::vector<Listed> next_;
    std::size_t cursor_ = 0;    // where in `order_` the next listed id is looked for first
    bool listedTwice_ = false;  // the last entry `listed` answered was listed before in the same read
};

// One server's sessions as the index held them when a reply came, with what the island had heard of them,
// for comparing the reply on a worker thread. The entries are borrowed from the index, which neither changes
// nor frees them until the comparison is over (IndexPart pins them).
struct HeldSessions {
    QUuid server;
    std::shared_ptr<HeldIds> ids = std::make_shared<HeldIds>();
    // Every entry, when `ids` is made afresh; empty when `ids` is only brought up to date.
    std::vector<const HeldEntry*> entries;
    bool whole = true;
    // Since `ids` was last brought up to date: the entries put in, and those taken out (kept alive here
    // until the comparison has let go of them).
    std::vector<const HeldEntry*> added;
    std::vector<SessionMap<SessionItem>::node_type> removed;
    // The entries changed in place since (alive: held, or among `removed`), or, past a count, all of them.
    std::vector<const HeldEntry*> changed;
    bool changedMany = false;
    SessionMap<StatusEvent> statuses;  // of this server's sessions, those that carry their time
    SessionSet deleted;                // of this server's sessions
};

// The server's entries (`entries`, what the index holds of it), with its entries of `statuses` and `deleted`,
// for a lookup made afresh.
HeldSessions heldSessions(const SessionMap<SessionItem>& entries, const QUuid& server,
                          const SessionMap<StatusEvent>& statuses, const SessionSet& deleted);

// Follows the entries of one server's map that come and go between its index reads (on the main thread),
// and hands a comparison the lookup kept from the last one with what changed since: a re-read of an index
// that changed in a few places costs the main thread those few places.
class HeldTracker {
  public:
    // An entry was put into the server's map (a new node).
    void added(const HeldEntry& entry);
    // An entry was taken out of the server's map: it is kept until the next comparison has let go of it.
    void removed(SessionMap<SessionItem>::node_type entry);
    // An entry's item was changed in place. Every such change must be told: the lookup knows an item for
    // unchanged from the fingerprint of what the last read found alike with it, without reading the item.
    void changed(const HeldEntry& entry);
    // The map changed hands whole (or too much changed): the next comparison makes its lookup afresh.
    void reset();
    // What the next comparison of the server's reply needs; the lookup then stands for `entries`.
    HeldSessions handOut(const SessionMap<SessionItem>& entries, const QUuid& server,
                         const SessionMap<StatusEvent>& statuses, const SessionSet& deleted);

  private:
    bool tooMany() const;

    std::shared_ptr<HeldIds> ids_;  // null until a first comparison, and after a reset
    std::vector<const HeldEntry*> added_;
    std::vector<SessionMap<SessionItem>::node_type> removed_;
    std::vector<const HeldEntry*> changed_;
    bool changedMany_ = false;
};

// What an index reply changes, as a worker found it against `HeldSessions`.
struct IndexChanges {
    // Sessions that are new or differ from what the index held, with the heard statuses laid over them and
    // their keys naming the server: what applying moves into the index. Deleted sessions are left out.
    SessionMap<SessionItem> fresh;
    // Sessions the index held, not archived, that the reply no longer lists.
    std::vector<SessionKey> gone;
};

// Reads a `list_session_index_items` reply frame against the sessions the index held (on a worker thread),
// as `decodeReply` would read it: a non-null "err" throws VornError, an item that does not read throws
// DecodeError and fails the whole reply, an id holding U+FFFD is left out, and when the reply lists a
// session twice the later entry counts. A listed session that reads as exactly what the index holds (its
// heard status laid over it changing nothing) is compared where it stands in the message and never built,
// so a re-read of an unchanged index allocates nothing per session; the main thread gets only what differs.
IndexChanges compareIndex(QByteArray frame, const HeldSessions& held);

// Puts what a comparison found into the server's entries of the index (`items`), in place. Sessions `touched` since the read began (an event
// told of them after the reply was taken) keep what the events made of them; a touched session that the
// index does not hold is checked again against `deleted` and given `adjust` (what the island heard since).
// Nothing else of the index is read per session: the comparison stands for every session it did not name,
// which holds as long as nothing but events that touch sessions changed the server's sessions meanwhile.
// Answers whether anything changed. Replaced values are left in `changes.fresh`, for `freeInBackground`.
// With `tracker`, the entries put in and taken out are told to it.
bool applyIndexChanges(SessionMap<SessionItem>& items, IndexChanges& changes, const SessionSet& touched,
                       const SessionSet& deleted,
                       const std::function<void(const SessionKey&, SessionItem&)>& adjust,
                       HeldTracker* tracker = nullptr);

// Frees entries on a worker thread: tens of thousands of them take the main thread milliseconds to free.
void freeInBackground(SessionMap<SessionItem> rest);

}  // namespace island
