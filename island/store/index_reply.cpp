#include "island/store/index_reply.h"

#include <QThreadPool>
#include <memory>

#include "island/protocol/dates.h"

namespace island {

namespace {
// The server named by the keys of an index that is not compared yet.
const QUuid unnamed;

bool isTrue(const std::optional<bool>& flag) {
    return flag.value_or(false);
}

// Whether the time `a` names comes before `b`'s, however each is written; texts that do not read as times
// are compared as texts.
bool earlier(const std::string& a, const std::string& b) {
    const auto first = readDate(a);
    const auto second = readDate(b);
    if (first && second) return *first < *second;
    return a < b;
}
}  // namespace

SessionIndex SessionIndex::read(const Value& list) {
    SessionIndex index;
    index.items.reserve(list.arraySizeHint());
    std::size_t at = 0;
    list.forEachElement([&](const Value& element) {
        try {
            SessionItem item = ValueReader<SessionItem>::read(element);
            if (!usableSessionId(item.sessionId)) {
                ++at;
                return;
            }
            SessionKey key{unnamed, item.sessionId};
            index.items.insert_or_assign(std::move(key), std::move(item));
        } catch (DecodeError& error) {
            error.insideIndex(at);
            throw;
        }
        ++at;
    });
    return index;
}

void layStatus(const SessionMap<StatusEvent>& statuses, const SessionKey& key, SessionItem& item) {
    auto heard = statuses.find(key);
    if (heard != statuses.end() && heard->second.modified &&
        !earlier(*heard->second.modified, item.modified)) {
        item.status = heard->second.status;
        item.modified = *heard->second.modified;
    }
}

HeldSessions heldSessions(const SessionMap<SessionItem>& entries, const QUuid& server,
                          const SessionMap<StatusEvent>& statuses, const SessionSet& deleted) {
    HeldSessions held;
    held.server = server;
    held.entries.reserve(entries.size());
    for (const auto& entry : entries) held.entries.push_back(&entry);
    // Only a status that carries its time is ever laid over a listed item; the others need no copy (a server
    // may send thousands of them, for sessions it does not list).
    for (const auto& [key, status] : statuses) {
        if (key.server == server && status.modified) held.statuses.emplace(key, status);
    }
    for (const auto& key : deleted) {
        if (key.server == server) held.deleted.insert(key);
    }
    return held;
}

IndexChanges compareIndex(SessionIndex reply, const HeldSessions& held) {
    auto& listed = reply.items;
    IndexChanges changes;
    for (const auto* entry : held.entries) {
        const auto& [key, item] = *entry;
        auto replied = listed.find(SessionKeyView{unnamed, key.id});
        if (replied == listed.end()) {
            if (!isTrue(item.archived)) changes.gone.push_back(key);
            continue;
        }
        if (!held.statuses.empty()) layStatus(held.statuses, key, replied->second);
        if (replied->second == item) listed.erase(replied);
    }
    // What is left is new or changed. Each entry moves over whole; its key's hash changes with the server.
    changes.fresh.reserve(listed.size());
    while (!listed.empty()) {
        auto node = listed.extract(listed.begin());
        node.key().server = held.server;
        if (!held.deleted.empty() && held.deleted.contains(node.key())) continue;
        if (!held.statuses.empty()) layStatus(held.statuses, node.key(), node.mapped());
        changes.fresh.insert(std::move(node));
    }
    return changes;
}

bool applyIndexChanges(SessionMap<SessionItem>& items, IndexChanges& changes, const SessionSet& touched,
                       const SessionSet& deleted,
                       const std::function<void(const SessionKey&, SessionItem&)>& adjust) {
    auto& fresh = changes.fresh;
    SessionMap<SessionItem> kept;  // replied entries that give way to what events told
    for (const auto& key : touched) {
        auto entry = fresh.find(key);
        if (entry == fresh.end()) continue;
        if (items.contains(key) || deleted.contains(key)) {
            kept.insert(fresh.extract(entry));
        } else {
            adjust(key, entry->second);
        }
    }
    bool changed = false;
    for (const auto& key : changes.gone) {
        if (touched.contains(key)) continue;
        auto held = items.find(key);
        if (held == items.end() || isTrue(held->second.archived)) continue;
        items.erase(held);
        changed = true;
    }
    if (fresh.empty()) {
        fresh = std::move(kept);
        return changed;
    }
    if (items.empty()) {
        // The server's first index: its whole map changes hands.
        items.swap(fresh);
        fresh = std::move(kept);
        return true;
    }
    items.reserve(items.size() + fresh.size());
    items.merge(fresh);
    // What the merge left are sessions the index holds that the reply changed.
    for (auto& [key, item] : fresh) std::swap(items.find(key)->second, item);
    fresh.merge(kept);
    return true;
}

void freeInBackground(SessionMap<SessionItem> rest) {
    if (rest.empty()) return;
    // The pool takes only copyable work; the entries are freed by the clear, on the worker.
    auto held = std::make_shared<SessionMap<SessionItem>>(std::move(rest));
    QThreadPool::globalInstance()->start([held] { held->clear(); });
}

}  // namespace island
