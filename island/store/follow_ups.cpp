/*
 * Combines repeated requests for the same load into one running coroutine. A request either marks
 * the entry of the load under way, which run reads when that load ends, or adds an entry and
 * spawns a run. Entries and the per-server counts change together, in start, erase and dropServer.
 */
#include "island/store/follow_ups.h"

#include "island/protocol/hashing.h"
#include "island/store/store_internal.h"
#include "island/support/spawn.h"

namespace island {

FollowUps::FollowUps(std::shared_ptr<const bool> alive) : alive_(std::move(alive)) {}

void FollowUps::start(const QUuid& server, Kind kind, std::string key, bool force, Load load) {
    Key at{server, kind, std::move(key)};
    if (auto entry = entries_.find(at); entry != entries_.end()) {
        entry->second.again = true;
        entry->second.force = entry->second.force || force;
        return;
    }
    auto& running = running_[server];
    if (running >= perServer) return;
    // The id tells this load from a later one under the same key: if load 1 is dropped and the key
    // started again as load 2, load 1 finds id 2 on resuming and leaves that entry alone.
    const long id = ++nextId_;
    entries_.emplace(at, Entry{id, false, false});
    ++running;
    spawn([this, alive = alive_, at = std::move(at), id, force, load = std::move(load)]() mutable {
        return run(this, std::move(alive), std::move(at), id, force, std::move(load));
    });
}

QCoro::Task<> FollowUps::run(FollowUps* self, std::shared_ptr<const bool> alive, Key key, long id, bool force,
                             Load load) {
    for (;;) {
        if (!*alive) co_return;
        try {
            co_await load(force);
        } catch (const store_detail::StoreGone&) {
            co_return;
        } catch (const std::exception&) {
            // A load reports its own failures; the next event may ask again.
        }
        if (!*alive) co_return;
        auto entry = self->entries_.find(key);
        if (entry == self->entries_.end() || entry->second.id != id) co_return;  // its server was dropped
        if (!entry->second.again) {
            self->erase(entry);
            co_return;
        }
        entry->second.again = false;
        force = std::exchange(entry->second.force, false);
    }
}

bool FollowUps::busy(const QUuid& server, Kind kind, const std::string& key) const {
    return entries_.contains(Key{server, kind, key});
}

std::size_t FollowUps::KeyHash::operator()(const Key& key) const noexcept {
    return hashOf(std::get<0>(key), int(std::get<1>(key)), std::get<2>(key));
}

void FollowUps::erase(std::unordered_map<Key, Entry, KeyHash>::iterator entry) {
    // Copied first, as the key it comes from goes with the entry.
    const QUuid server = std::get<0>(entry->first);
    entries_.erase(entry);
    if (auto running = running_.find(server); running != running_.end() && --running->second == 0)
        running_.erase(running);
}

void FollowUps::dropServer(const QUuid& server) {
    std::erase_if(entries_, [&](const auto& entry) { return std::get<0>(entry.first) == server; });
    // The whole count goes at once; the dropped loads end at the id check in run and so do not
    // lower it again.
    running_.erase(server);
}

}  // namespace island
