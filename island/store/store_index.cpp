// The session index and projects: loading them, merging an index with what events and sends recorded,
// and the rules that keep single items consistent with the last status heard.
#include "island/store/store_internal.h"

namespace island {

namespace {
bool isTrue(const std::optional<bool>& flag) {
    return flag.value_or(false);
}
}  // namespace

QCoro::Task<> Store::loadIndex(QUuid server) {
    auto link = connection(server);
    if (!link) co_return;
    std::vector<SessionItem> reply;
    try {
        reply = co_await call(link, request::ListSessionIndexItems());
    } catch (const std::exception& error) {
        edit(loadErrors_, Field::loadErrors, [&](auto& errors) {
            auto text = store_detail::describe(error);
            auto [at, added] = errors.try_emplace(server, text);
            if (added) return true;
            if (at->second == text) return false;
            at->second = text;
            return true;
        });
        co_return;
    }
    // From here to the end nothing suspends, so no event lands between the filter and the write.
    auto index = items_;
    std::erase_if(index, [&](const auto& entry) {
        return entry.first.server == server && !isTrue(entry.second.archived);
    });
    for (auto& item : reply) {
        SessionKey key{server, item.sessionId};
        if (deleted_.contains(key)) continue;
        index.insert_or_assign(key, merged(key, std::move(item)));
    }
    assign(items_, std::move(index), Field::items);
    edit(loadErrors_, Field::loadErrors, [&](auto& errors) { return errors.erase(server) > 0; });
    edit(listed_, Field::listed, [&](auto& set) { return set.insert(server).second; });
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
    if (!reply) co_return;
    edit(projects_, Field::projects, [&](auto& projects) {
        auto [at, added] = projects.try_emplace(server, *reply);
        if (added) return true;
        if (at->second == *reply) return false;
        at->second = std::move(*reply);
        return true;
    });
}

SessionItem Store::merged(const SessionKey& key, SessionItem item) {
    dropStalePick(key, item);
    auto heard = statuses_.find(key);
    // Compared as text: the event wins a tie.
    if (heard != statuses_.end() && heard->second.modified && !(*heard->second.modified < item.modified)) {
        item.status = heard->second.status;
        item.modified = *heard->second.modified;
    }
    return item;
}

void Store::dropStalePick(const SessionKey& key, const SessionItem& item) {
    auto pick = unsent_.find(key);
    if (pick == unsent_.end() || pick->second.harness != item.harness) return;
    if (bot(key) && pick->second.model != item.model) return;
    edit(unsent_, Field::unsent, [&](auto& unsent) { return unsent.erase(key) > 0; });
}

void Store::store(const SessionKey& key, const SessionItem& item) {
    if (deleted_.contains(key)) return;
    auto value = merged(key, item);
    edit(items_, Field::items, [&](auto& items) {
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
    for (const auto& [key, item] : items_) {
        if (key.server == server && !isTrue(item.hidden) && !isTrue(item.archived))
            paths.insert(item.projectPath);
    }
    return paths;
}

void Store::forget(const SessionKey& key) {
    deleted_.insert(key);
    edit(items_, Field::items, [&](auto& items) { return items.erase(key) > 0; });
    edit(asks_, Field::asks, [&](auto& asks) { return asks.erase(key) > 0; });
}

}  // namespace island
