// The session index and projects: loading them, merging an index with what events and sends recorded,
// and the rules that keep single items consistent with the last status heard.
#include <algorithm>

#include "island/store/index_reply.h"
#include "island/store/store_internal.h"

namespace island {

using store_detail::put;

namespace {
bool isTrue(const std::optional<bool>& flag) {
    return flag.value_or(false);
}
}  // namespace

QCoro::Task<> Store::loadIndex(QUuid server) {
    auto link = connection(server);
    if (!link) co_return;
    // Events that change a session while the read runs are newer than the reply: they are noted here, and
    // the reply does not put back what they changed.
    auto touched = std::make_shared<SessionSet>();
    indexReads_[server].push_back(touched);
    std::vector<SessionItem> reply;
    std::optional<std::string> failure;
    try {
        reply = co_await call(link, request::ListSessionIndexItems());
    } catch (const std::exception& error) {
        failure = store_detail::describe(error);
    }
    if (auto reads = indexReads_.find(server); reads != indexReads_.end()) {
        std::erase(reads->second, touched);
        if (reads->second.empty()) indexReads_.erase(reads);
    }
    if (!current(server, link)) co_return;
    if (failure) {
        edit(indexPart_.loadErrors_, Field::loadErrors,
             [&](auto& errors) { return put(errors, server, *failure); });
        co_return;
    }
    applyIndex(server, std::move(reply), *touched);
    edit(indexPart_.loadErrors_, Field::loadErrors, [&](auto& errors) { return errors.erase(server) > 0; });
    edit(indexPart_.listed_, Field::listed, [&](auto& set) { return set.insert(server).second; });
}

void Store::applyIndex(const QUuid& server, std::vector<SessionItem> reply, const SessionSet& touched) {
    const bool picks = std::any_of(indexPart_.unsent_.begin(), indexPart_.unsent_.end(),
                                   [&](const auto& entry) { return entry.first.server == server; });
    if (picks) {
        for (const auto& item : reply) dropStalePick(SessionKey{server, item.sessionId}, item);
    }
    edit(indexPart_.items_, Field::items, [&](auto& items) {
        return applyIndexReply(items, server, std::move(reply), touched, deleted_,
                               [&](const SessionKey& key, SessionItem& item) { hearStatus(key, item); });
    });
}

QCoro::Task<> Store::loadProjects(QUuid server) {
    auto link = connection(server);
    if (!link) co_return;
    std::optional<std::vector<Project>> reply;
    try {
        reply = co_await call(link, request::ListProjects());
    } catch (const std::exception&) {
        co_return;  // the old list stays; nothing is reported
    }
    if (!reply || !current(server, link)) co_return;
    edit(indexPart_.projects_, Field::projects, [&](auto& projects) {
        auto [at, added] = projects.try_emplace(server, *reply);
        if (added) return true;
        if (at->second == *reply) return false;
        at->second = std::move(*reply);
        return true;
    });
}

SessionItem Store::merged(const SessionKey& key, SessionItem item) {
    dropStalePick(key, item);
    hearStatus(key, item);
    return item;
}

void Store::hearStatus(const SessionKey& key, SessionItem& item) const {
    auto heard = statuses_.find(key);
    // Compared as text: the event wins a tie.
    if (heard != statuses_.end() && heard->second.modified && !(*heard->second.modified < item.modified)) {
        item.status = heard->second.status;
        item.modified = *heard->second.modified;
    }
}

void Store::dropStalePick(const SessionKey& key, const SessionItem& item) {
    auto pick = indexPart_.unsent_.find(key);
    if (pick == indexPart_.unsent_.end() || pick->second.harness != item.harness) return;
    if (bot(key) && pick->second.model != item.model) return;
    edit(indexPart_.unsent_, Field::unsent, [&](auto& unsent) { return unsent.erase(key) > 0; });
}

void Store::store(const SessionKey& key, const SessionItem& item) {
    // A session of a server forgotten while its send ran is not brought back.
    if (deleted_.contains(key) || !connections_.contains(key.server)) return;
    touch(key);
    auto value = merged(key, item);
    edit(indexPart_.items_, Field::items, [&](auto& items) {
        auto [at, added] = items.try_emplace(key, value);
        if (added) return true;
        if (at->second == value) return false;
        at->second = std::move(value);
        return true;
    });
}

void Store::created(const QUuid& server, const SessionItem& item) {
    store(SessionKey{server, item.sessionId}, item);
    later([this, server, path = item.projectPath] {
        return loadMarks(server, false, std::set<std::string>{path});
    });
}

std::set<std::string> Store::repos(const QUuid& server) const {
    std::set<std::string> paths;
    for (const auto& [key, item] : indexPart_.items_) {
        if (key.server == server && !isTrue(item.hidden) && !isTrue(item.archived))
            paths.insert(item.projectPath);
    }
    return paths;
}

void Store::touch(const SessionKey& key) {
    auto reads = indexReads_.find(key.server);
    if (reads == indexReads_.end()) return;
    for (const auto& touched : reads->second) touched->insert(key);
}

void Store::forget(const SessionKey& key) {
    // The ids of deleted sessions are kept so that a read in flight does not bring them back; a flood of
    // deletions of unknown ids must not grow the set for good.
    constexpr std::size_t deletedKept = 4096;
    if (deleted_.size() >= deletedKept) deleted_.clear();
    deleted_.insert(key);
    edit(indexPart_.items_, Field::items, [&](auto& items) { return items.erase(key) > 0; });
    edit(activityPart_.asks_, Field::asks, [&](auto& asks) { return asks.erase(key) > 0; });
}

}  // namespace island
