// Bots and bot chats: each server's bots, and a preview of the newest chat of each.
#include "island/store/store_internal.h"

namespace island {

using store_detail::put;

// The bots are stored before loadPreviews runs, because it works out which chats to ask about from
// bots_.
QCoro::Task<> Store::loadBots(QUuid server) {
    auto markRead = [&] {
        edit(botsPart_.botsRead_, Field::botsRead, [&](auto& set) { return set.insert(server).second; });
    };
    auto link = connection(server);
    if (!link) co_return;  // a server without a link is no longer known
    std::optional<std::vector<Bot>> reply;
    try {
        reply = co_await call(link, request::ListBots());
    } catch (const std::exception&) {
    }
    // The link may have changed during the wait, so a reply current() rejects writes nothing, not
    // even the read mark.
    if (!current(server, link)) co_return;
    // A null or failed reply still marks the server as read but leaves its stored bots as they
    // were; an empty list is a reply and replaces them.
    markRead();
    if (!reply) co_return;
    edit(botsPart_.bots_, Field::bots, [&](auto& bots) { return put(bots, server, std::move(*reply)); });
    co_await loadPreviews(server);
}

QCoro::Task<> Store::loadPreviews(QUuid server) {
    std::vector<std::string> chats;
    if (auto known = botsPart_.bots_.find(server); known != botsPart_.bots_.end()) {
        for (const auto& bot : known->second) {
            auto keys = botChat(server, bot);
            // botChat sorts oldest first, so the last key is the newest chat.
            if (!keys.empty()) chats.emplace_back(keys.back().id);
        }
    }
    if (chats.empty()) co_return;
    auto link = connection(server);
    if (!link) co_return;
    std::optional<std::map<std::string, BotPreview>> reply;
    request::BotPreviews previews{std::move(chats)};
    try {
        reply = co_await call(link, std::move(previews));
    } catch (const std::exception&) {
        co_return;
    }
    if (!reply || !current(server, link)) co_return;
    // Previews are stored under the ids the server sent, not checked against those asked for; a
    // chat missing from the reply keeps its earlier preview.
    for (auto& [id, preview] : *reply) {
        edit(botsPart_.previews_, Field::previews, [&](auto& previews) {
            return put(previews, SessionKey{server, id}, preview);
        });
    }
}

std::vector<SessionKey> Store::botChat(const QUuid& server, const Bot& bot) const {
    std::vector<std::pair<std::string, SessionKey>> chats;
    for (const auto& [key, item] : indexPart_.items_) {
        if (key.server != server || item.archived.value_or(false) || item.routineRun) continue;
        if (!store_detail::isBotFolder(bot, item)) continue;
        // A chat without a creation time is placed by its modified time. Both are compared as
        // text, so 2026-01-02T00:00:00Z sorts before 2026-01-03T00:00:00Z.
        chats.emplace_back(item.created.value_or(item.modified), key);
    }
    // Chats with equal times keep their order from items_.
    std::stable_sort(chats.begin(), chats.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SessionKey> keys;
    for (auto& chat : chats) keys.push_back(std::move(chat.second));
    return keys;
}

}  // namespace island
