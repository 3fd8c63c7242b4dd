/*
 * Keeps each server's session index current from two sources: whole list replies and single
 * events. A reply is compared with the held entries on a worker thread, and the differences are
 * then applied in one step. While a comparison runs, the entries it reads must not change, so
 * events replace or set aside entries instead of editing them. Events also mark their sessions as
 * touched, so that an older reply does not undo them. Sessions heard of but not listed cause
 * further reads, spaced by a growing gap.
 */
#include "island/store/index_part.h"

#include <QThreadPool>
#include <algorithm>

#include "island/connection/background.h"
#include "island/store/index_reply.h"
#include "island/store/servers_part.h"
#include "island/store/store_internal.h"

namespace island {

using store_detail::put;

namespace {
constexpr auto running = "in_progress";

bool isTrue(const std::optional<bool>& flag) {
    return flag.value_or(false);
}
}  // namespace

IndexPart::IndexPart(std::shared_ptr<const bool> alive, Clock& clock, const ServersPart& servers,
                     IsBotChat isBotChat)
    : StorePart(std::move(alive)), clock_(clock), servers_(servers), isBotChat_(std::move(isBotChat)) {}

IndexPart::~IndexPart() {
    // A worker may still be reading the sessions of a server it compares: they go with the comparison.
    for (auto& [server, comparison] : comparing_) {
        if (auto* entries = items_.entries(server)) {
            // Extracting moves the map node without moving the entry inside it, so addresses the
            // worker holds stay valid.
            while (!entries->empty())
                comparison.retired->entries.push_back(entries->extract(entries->begin()));
        }
        // Wakes the updates waiting for this comparison; they check `alive` before they use the
        // part again.
        comparison.done.resolve();
    }
}

bool IndexPart::running(const SessionKey& key) const {
    auto item = items_.find(key);
    // The constant needs its full name here, since inside the class `running` means this method.
    return item != items_.end() && item->second.status == ::island::running;
}

std::set<std::string> IndexPart::repos(const QUuid& server) const {
    std::set<std::string> paths;
    for (const auto& [key, item] : items_.of(server)) {
        if (!isTrue(item.hidden) && !isTrue(item.archived)) paths.insert(item.projectPath);
    }
    return paths;
}

// True also while the next read waits for its gap to pass, not just while one is in flight.
bool IndexPart::rereading(const QUuid& server) const {
    auto reread = rereads_.find(server);
    return reread != rereads_.end() && reread->second.running;
}

QCoro::Task<> IndexPart::load(QUuid server) {
    auto link = servers_.connection(server);
    if (!link) co_return;
    // Events that change a session while the read runs (until its reply is applied, comparison included)
    // are newer than the reply: they are noted here, and the reply does not put back what they changed.
    auto touched = std::make_shared<SessionSet>();
    // Reads of one server can overlap, so each has a set of its own: the first to finish removes
    // its own set and leaves the other still collecting.
    reads_[server].push_back(touched);
    std::optional<std::string> failure;
    try {
        auto reply = co_await call(link, request::ListSessionIndexItems());
        if (servers_.current(server, link)) co_await update(server, link, std::move(reply), *touched);
    } catch (const std::exception& error) {
        failure = store_detail::describe(error);
    }
    // Looked up again after the awaits, as dropServer may have erased the server's reads
    // meanwhile.
    if (auto reads = reads_.find(server); reads != reads_.end()) {
        std::erase(reads->second, touched);
        if (reads->second.empty()) reads_.erase(reads);
    }
    // A read whose link is no longer the server's current one reports neither failure nor success.
    if (!servers_.current(server, link)) co_return;
    if (failure) {
        edit(loadErrors_, StoreField::loadErrors,
             [&](auto& errors) { return put(errors, server, *failure); });
        co_return;
    }
    // An empty list is a success too: it clears the earlier error and marks the server as listed.
    edit(loadErrors_, StoreField::loadErrors, [&](auto& errors) { return errors.erase(server) > 0; });
    edit(listed_, StoreField::listed, [&](auto& set) { return set.insert(server).second; });
}

namespace {
// Compares on a worker thread; `retired` keeps the held entries the index lets go of meanwhile alive until
// the worker is done with them.
Deferred<IndexChanges> compareOnWorker(QByteArray reply, HeldSessions held,
                                       std::shared_ptr<const void> retired) {
    // Held through a pointer so that the lambda, whose own captures are const, can still move the
    // reply out.
    auto work = std::make_shared<std::pair<QByteArray, HeldSessions>>(std::move(reply), std::move(held));
    return onWorkerThread(
        [work, retired = std::move(retired)] { return compareIndex(std::move(work->first), work->second); });
}
}  // namespace

QCoro::Task<> IndexPart::update(QUuid server, std::shared_ptr<Link> link, QByteArray reply,
                                const SessionSet& touched) {
    // A copy of its own, because after an await the part may be gone and `this` must not be read
    // to find out.
    const auto alive = this->alive();
    // Several updates may wait for the same comparison. The first to resume may register a new
    // one, so the others must look again rather than go on after a single wait.
    for (auto busy = comparing_.find(server); busy != comparing_.end(); busy = comparing_.find(server)) {
        // Copied out of the map entry, which is extracted before `done` is resolved.
        const auto done = busy->second.done;
        co_await done;
        if (!*alive) throw store_detail::StoreGone{};
    }
    if (!servers_.current(server, link)) co_return;
    // This lookup also registers the comparison: from here until the extract below, changeItem and
    // eraseItem leave the held entries as they are and put what they replace into `retired`.
    const auto retired = comparing_[server].retired;
    // Handed to the worker before anything is awaited: GCC 12 may destroy the captures of a lambda made
    // inside a co_await expression twice.
    auto comparing = compareOnWorker(
        std::move(reply), held_[server].handOut(items_.of(server), server, statuses_, deleted_), retired);
    std::optional<IndexChanges> changes;
    std::exception_ptr failure;
    try {
        changes = co_await std::move(comparing);
    } catch (...) {
        // Kept rather than thrown on, so that the comparison is unregistered and its waiters are
        // woken after a failure as well.
        failure = std::current_exception();
    }
    if (!*alive) throw store_detail::StoreGone{};
    // Applied at once, before the next comparison of the server may look at the index.
    auto comparison = comparing_.extract(server);
    // The entries taken out meanwhile may be in the kept lookup: they wait for the next comparison.
    if (auto tracker = held_.find(server); tracker != held_.end()) {
        for (auto& entry : retired->entries) tracker->second.removed(std::move(entry));
        retired->entries.clear();
    } else if (!retired->entries.empty()) {
        // No lookup is left that could point at these entries, so they are freed on a pool thread.
        QThreadPool::globalInstance()->start([retired] { retired->entries.clear(); });
    }
    if (!failure && servers_.current(server, link)) apply(server, std::move(*changes), touched);
    // Resolved after the apply, so the next update of this server compares its reply with the
    // index as this one left it.
    comparison.mapped().done.resolve();
    if (failure) std::rethrow_exception(failure);
}

void IndexPart::apply(const QUuid& server, IndexChanges changes, const SessionSet& touched) {
    edit(items_, StoreField::items, [&](auto& items) {
        return applyIndexChanges(
            items.make(server), changes, touched, deleted_,
            [&](const SessionKey& key, SessionItem& item) { layStatus(key, item); }, &held_[server]);
    });
    freeInBackground(std::move(changes.fresh));
    // The keys are collected first because dropStalePick erases from `unsent_`, which must not
    // happen while it is being walked.
    std::vector<SessionKey> picked;
    for (const auto& [key, pick] : unsent_) {
        if (key.server == server) picked.push_back(key);
    }
    for (const auto& key : picked) {
        if (auto item = items_.find(key); item != items_.end()) dropStalePick(key, item->second);
    }
}

QCoro::Task<> IndexPart::loadProjects(QUuid server) {
    auto link = servers_.connection(server);
    if (!link) co_return;
    std::optional<std::vector<Project>> reply;
    try {
        reply = co_await call(link, request::ListProjects());
    } catch (const std::exception&) {
        co_return;  // the old list stays; nothing is reported
    }
    if (!reply || !servers_.current(server, link)) co_return;
    edit(projects_, StoreField::projects,
         [&](auto& projects) { return put(projects, server, std::move(*reply)); });
}

void IndexPart::layStatus(const SessionKey& key, SessionItem& item) const {
    ::island::layStatus(statuses_, key, item);
}

// Changes an entry in a way that suits a worker reading it. With no comparison running the edit is
// made in place and a kept lookup is told of it; otherwise a changed copy takes the entry's place.
// `change` may therefore be given a copy, and must return whether it altered its argument.
template <typename F>
bool IndexPart::changeItem(Entries& items, Entries::iterator at, F&& change) {
    auto comparison = comparing_.find(at->first.server);
    if (comparison == comparing_.end()) {
        if (!change(at->second)) return false;
        if (auto tracker = held_.find(at->first.server); tracker != held_.end()) tracker->second.changed(*at);
        return true;
    }
    SessionItem copy = at->second;
    if (!change(copy)) return false;
    // The old node is set aside, not destroyed. If a title goes from A to B now, the worker goes
    // on reading A while the index already shows B.
    auto entry = items.extract(at);
    SessionKey key = entry.key();
    comparison->second.retired->entries.push_back(std::move(entry));
    // The replacement is a new node at another address, so it is reported as added; the old one is
    // reported as removed once the comparison ends.
    held_[key.server].added(*items.emplace(std::move(key), std::move(copy)).first);
    return true;
}

// Inserts the item or replaces the held one. An equal value returns false and leaves the entry,
// and the lookup of it, alone.
bool IndexPart::putItem(Entries& items, const SessionKey& key, SessionItem value) {
    auto at = items.find(key);
    if (at == items.end()) {
        held_[key.server].added(*items.emplace(key, std::move(value)).first);
        return true;
    }
    return changeItem(items, at, [&](SessionItem& item) {
        if (item == value) return false;
        item = std::move(value);
        return true;
    });
}

void IndexPart::eraseItem(Entries& items, Entries::iterator at) {
    auto comparison = comparing_.find(at->first.server);
    if (comparison == comparing_.end()) {
        if (auto tracker = held_.find(at->first.server); tracker != held_.end()) {
            // The kept lookup may still refer to this entry, so the node is handed to the tracker
            // instead of being destroyed here.
            tracker->second.removed(items.extract(at));
        } else {
            items.erase(at);
        }
    } else {
        comparison->second.retired->entries.push_back(items.extract(at));
    }
}

// Unlike the callers that use `make`, this creates no map for a server that has none; a missing
// server or session counts as no change.
template <typename F>
bool IndexPart::changeHeld(SessionItems& items, const SessionKey& key, F&& change) {
    auto* entries = items.entries(key.server);
    if (!entries) return false;
    auto at = entries->find(key);
    return at != entries->end() && changeItem(*entries, at, std::forward<F>(change));
}

// Drops an unsent pick once the item shows it took effect. The harness must match, and in a bot
// chat the model too: a pick of harness H with model M outlives an item with H and model N there,
// but not in another chat.
void IndexPart::dropStalePick(const SessionKey& key, const SessionItem& item) {
    auto pick = unsent_.find(key);
    if (pick == unsent_.end() || pick->second.harness != item.harness) return;
    if (isBotChat_(key) && pick->second.model != item.model) return;
    edit(unsent_, StoreField::unsent, [&](auto& unsent) { return unsent.erase(key) > 0; });
}

// Marks the session in every read of its server now in flight. With no read in flight nothing is
// noted, as no older reply can arrive.
void IndexPart::touch(const SessionKey& key) {
    auto reads = reads_.find(key.server);
    if (reads == reads_.end()) return;
    for (const auto& touched : reads->second) touched->insert(key);
}

void IndexPart::record(const SessionKey& key, const SessionItem& item) {
    if (deleted_.contains(key) || !servers_.connection(key.server) || !usableSessionId(key.id)) return;
    touch(key);
    dropStalePick(key, item);
    SessionItem value = item;
    // The given item may carry an older status than the events heard, so those are laid over it
    // before it is stored.
    layStatus(key, value);
    edit(items_, StoreField::items,
         [&](auto& items) { return putItem(items.make(key.server), key, std::move(value)); });
}

void IndexPart::setUnsent(const SessionKey& key, std::optional<AgentPick> pick) {
    edit(unsent_, StoreField::unsent, [&](auto& unsent) {
        if (!pick) return unsent.erase(key) > 0;
        return put(unsent, key, *pick);
    });
}

void IndexPart::setSwitch(const SessionKey& key, const SessionKey& target) {
    edit(switches_, StoreField::switches, [&](auto& switches) { return put(switches, key, target); });
}

void IndexPart::clearSwitch(const SessionKey& key) {
    edit(switches_, StoreField::switches, [&](auto& switches) { return switches.erase(key) > 0; });
}

void IndexPart::countSend(const SessionKey& key) {
    edit(sends_, StoreField::sends, [&](auto& sends) {
        ++sends[key];
        return true;
    });
}

// Asks for a read when an event names a session the index lacks. A key already waiting, or looked
// for before without being found, does not cause another, so a stream of events for a session that
// is not listed does not keep reading.
void IndexPart::notice(const SessionKey& key) {
    if (items_.contains(key)) return;
    auto& reread = rereads_[key.server];
    if (reread.pending.contains(key) || reread.unlisted.contains(key)) return;
    if (reread.pending.size() >= store_detail::unknownSlack) return;  // the next read covers enough
    reread.pending.insert(key);
    if (reread.running) return;  // the read running or waiting looks for it
    reread.running = true;
    startReread(key.server);
}

void IndexPart::startReread(const QUuid& server) {
    auto& reread = rereads_[server];
    const WallTime now = clock_.now();
    // The gap counts from the end of the last read. With a gap of 8 s and a read that ended 3 s
    // ago, the next one is put off for 5 s; a server not read this way before is read without
    // delay.
    if (reread.ended && now < *reread.ended + reread.gap) {
        reread.wait =
            clock_.after(std::chrono::duration_cast<Duration>(*reread.ended + reread.gap - now),
                         [this, server] { later([this, server] { return this->reread(server); }); });
        return;
    }
    later([this, server] { return this->reread(server); });
}

QCoro::Task<> IndexPart::reread(QUuid server) {
    auto reread = rereads_.find(server);
    if (reread == rereads_.end() || !reread->second.running) co_return;  // forgotten meanwhile
    // Emptied before the read, so that keys heard of during it gather separately for the next one.
    const SessionSet asked = std::exchange(reread->second.pending, {});
    if (!asked.empty()) {
        // Noted beforehand because load returns without an error when there is no link, which
        // would otherwise pass for an answer.
        const bool linked = servers_.connection(server) != nullptr;
        co_await load(server);
        // The iterator may not outlive the await: dropServer can erase the entry, and other
        // servers can be added to the map.
        reread = rereads_.find(server);
        if (reread == rereads_.end()) co_return;
        auto& unlisted = reread->second.unlisted;
        bool found = false;
        for (const auto& key : asked) {
            if (items_.contains(key)) {
                found = true;
                continue;
            }
            // Bounds the set by starting over; the keys forgotten here may each be looked for
            // again.
            if (unlisted.size() >= 4 * store_detail::unknownSlack) unlisted.clear();
            unlisted.insert(key);
        }
        // Only a read the server answered tells whether the sessions it names are ever listed.
        auto& gap = reread->second.gap;
        // Reads that find nothing space themselves out: a gap g becomes 2g, then 4g, up to the
        // most allowed. Finding one session resets it, and a failed read leaves it unchanged.
        if (found) {
            gap = rereadGap;
        } else if (linked && !loadErrors_.contains(server)) {
            gap = std::min(2 * gap, rereadGapMost);
        }
        reread->second.ended = clock_.now();
    }
    // Sessions heard of while the read ran may predate what it listed: one more read looks for them all.
    std::erase_if(reread->second.pending, [&](const SessionKey& key) { return items_.contains(key); });
    // `running` stays true across the wait, so notice adds keys without starting a second chain of
    // reads.
    if (!reread->second.pending.empty()) {
        startReread(server);
        co_return;
    }
    // Cleared before onReread, so that rereading already answers false when it is called.
    reread->second.running = false;
    onReread(server);
}

// Notes the status even for an unlisted session, so that it can be laid over the item when that
// arrives. Returns the project path when this event ends a running turn, and nothing otherwise.
std::optional<std::string> IndexPart::heardStatus(const QUuid& server, const StatusEvent& event) {
    const SessionKey key{server, event.sessionId};
    statuses_.insert_or_assign(key, event);
    store_detail::bounded(statuses_, items_);
    notice(key);
    auto item = items_.find(key);
    if (item == items_.end()) {
        // A reply being compared may list it, with the statuses heard before this one laid over it.
        if (comparing_.contains(server)) touch(key);
        return std::nullopt;
    }
    std::optional<std::string> ended;
    // The turn ended: its branch may have a new pull request.
    if (item->second.status == ::island::running && event.status != ::island::running)
        ended = item->second.projectPath;
    touch(key);
    edit(items_, StoreField::items, [&](auto& items) {
        return changeHeld(items, key, [&](SessionItem& listed) {
            // An event without a modified time is judged by status alone: "completed" heard for an
            // item already "completed" is no change.
            const bool same =
                listed.status == event.status && (!event.modified || listed.modified == *event.modified);
            listed.status = event.status;
            if (event.modified) listed.modified = *event.modified;
            return !same;
        });
    });
    return ended;
}

void IndexPart::heardTitle(const QUuid& server, const TitleEvent& title) {
    const SessionKey key{server, title.sessionId};
    if (!items_.contains(key)) return;
    // Touched even if the title turns out the same, since a reply on its way may carry an older
    // one.
    touch(key);
    edit(items_, StoreField::items, [&](auto& items) {
        return changeHeld(items, key, [&](SessionItem& item) {
            if (item.title == title.title) return false;
            item.title = title.title;
            return true;
        });
    });
}

// Takes the event's item whole, without laying heard statuses over it as record does. Returns
// false for a deleted session, which must not come back.
bool IndexPart::heardItem(const SessionKey& key, SessionItem item) {
    if (deleted_.contains(key)) return false;
    dropStalePick(key, item);
    touch(key);
    edit(items_, StoreField::items,
         [&](auto& items) { return putItem(items.make(key.server), key, std::move(item)); });
    return true;
}

void IndexPart::heardSwitch(const SessionKey& key, const std::string& harness) {
    if (items_.contains(key)) {
        touch(key);
        edit(items_, StoreField::items, [&](auto& items) {
            return changeHeld(items, key, [&](SessionItem& item) {
                if (item.harness == harness) return false;
                item.harness = harness;
                return true;
            });
        });
    }
    // Done for unlisted sessions too, and by harness alone: the model is not compared here as it
    // is in dropStalePick.
    auto pick = unsent_.find(key);
    if (pick != unsent_.end() && pick->second.harness == harness)
        edit(unsent_, StoreField::unsent, [&](auto& unsent) { return unsent.erase(key) > 0; });
}

void IndexPart::forget(const SessionKey& key) {
    // The ids of deleted sessions are kept so that a read in flight does not bring them back; a flood of
    // deletions of unknown ids must not grow the set for good.
    constexpr std::size_t deletedKept = 4096;
    if (deleted_.size() >= deletedKept) deleted_.clear();
    deleted_.insert(key);
    // Also marked in the reads in flight, since `deleted_` may be emptied by a later flood before
    // their replies are applied.
    touch(key);
    edit(items_, StoreField::items, [&](auto& items) {
        auto* entries = items.entries(key.server);
        if (!entries) return false;
        auto held = entries->find(key);
        if (held == entries->end()) return false;
        eraseItem(*entries, held);
        return true;
    });
}

// Statuses heard over the earlier connection no longer count, and sessions not found before may be
// looked for again. The time of the last read stays, so the shortest gap still applies.
void IndexPart::relinked(const QUuid& server) {
    std::erase_if(statuses_, [&](const auto& entry) { return entry.first.server == server; });
    if (auto reread = rereads_.find(server); reread != rereads_.end()) {
        reread->second.unlisted.clear();
        reread->second.gap = rereadGap;
    }
}

void IndexPart::dropServer(const QUuid& server) {
    auto ofServer = [&](const auto& entry) { return entry.first.server == server; };
    auto keyOfServer = [&](const SessionKey& key) { return key.server == server; };
    // Its kept lookup goes first (a comparison running holds its own): the entries then go straight.
    held_.erase(server);
    edit(items_, StoreField::items, [&](auto& items) {
        auto* entries = items.entries(server);
        if (!entries) return false;
        const bool erased = !entries->empty();
        // Entries a worker may be comparing are set aside before the map goes.
        while (!entries->empty()) eraseItem(*entries, entries->begin());
        items.eraseServer(server);
        return erased;
    });
    edit(projects_, StoreField::projects, [&](auto& projects) { return projects.erase(server) > 0; });
    edit(loadErrors_, StoreField::loadErrors, [&](auto& errors) { return errors.erase(server) > 0; });
    edit(listed_, StoreField::listed, [&](auto& set) { return set.erase(server) > 0; });
    edit(unsent_, StoreField::unsent, [&](auto& unsent) { return std::erase_if(unsent, ofServer) > 0; });
    edit(switches_, StoreField::switches,
         [&](auto& switches) { return std::erase_if(switches, ofServer) > 0; });
    edit(sends_, StoreField::sends, [&](auto& sends) { return std::erase_if(sends, ofServer) > 0; });
    std::erase_if(statuses_, ofServer);
    std::erase_if(deleted_, keyOfServer);
    // A reread or load still suspended finds its entry gone and copes with that. `comparing_` is
    // left alone on purpose: the update that registered the comparison extracts it and wakes its
    // waiters.
    rereads_.erase(server);
    reads_.erase(server);
}

}  // namespace island
