/*
 * Reads each server's bots and chat previews over its link, and matches sessions to bots by
 * comparing folders with the index. load() stores the bot list and then runs loadPreviews(), which
 * asks about the newest chat of each bot and so finds nothing to ask until the list and the index
 * are filled. Both check after their wait that the link is still the server's current one, so a
 * late answer does not bring back what dropServer() erased.
 */
#include "island/store/bots_part.h"

#include <algorithm>

#include "island/store/index_part.h"
#include "island/store/servers_part.h"
#include "island/store/store_internal.h"

namespace island {

using store_detail::put;

BotsPart::BotsPart(std::shared_ptr<const bool> alive, const ServersPart& servers, const IndexPart& index)
    : StorePart(std::move(alive)), servers_(servers), index_(index) {}

std::optional<Bot> BotsPart::bot(const SessionKey& key) const {
    auto item = index_.items().find(key);
    // None is also the answer while the index lacks the session or the server's bots are not read
    // yet, so it does not prove that the session is no bot chat.
    if (item == index_.items().end()) return std::nullopt;
    auto list = bots_.find(key.server);
    if (list == bots_.end()) return std::nullopt;
    for (const auto& bot : list->second) {
        if (store_detail::isBotFolder(bot, item->second)) return bot;
    }
    return std::nullopt;
}

std::vector<SessionKey> BotsPart::botChat(const QUuid& server, const Bot& bot) const {
    std::vector<std::pair<Stamp, SessionKey>> chats;
    for (const auto& [key, item] : index_.items()) {
        if (key.server != server || item.archived.value_or(false) || item.routineRun) continue;
        if (!store_detail::isBotFolder(bot, item)) continue;
        chats.emplace_back(item.created.value_or(item.modified), key);
    }
    // Compares the times alone, so chats with equal stamps keep the order the index gave them.
    std::stable_sort(chats.begin(), chats.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SessionKey> keys;
    for (auto& chat : chats) keys.push_back(std::move(chat.second));
    return keys;
}

QCoro::Task<> BotsPart::load(QUuid server) {
    auto link = servers_.connection(server);
    if (!link) co_return;  // a server without a link is no longer known
    std::optional<std::vector<Bot>> reply;
    try {
        reply = co_await call(link, request::ListBots());
    } catch (const std::exception&) {
    }
    if (!servers_.current(server, link)) co_return;
    // Marked before the reply is looked at, so a failed read counts too, while bots stored by an
    // earlier read stay.
    edit(botsRead_, StoreField::botsRead, [&](auto& set) { return set.insert(server).second; });
    if (!reply) co_return;
    edit(bots_, StoreField::bots, [&](auto& bots) { return put(bots, server, std::move(*reply)); });
    co_await loadPreviews(server);
}

QCoro::Task<> BotsPart::loadPreviews(QUuid server) {
    std::vector<std::string> chats;
    if (auto known = bots_.find(server); known != bots_.end()) {
        for (const auto& bot : known->second) {
            auto keys = botChat(server, bot);
            // botChat() sorts oldest first, so the last key is the newest chat; a bot without
            // chats is left out.
            if (!keys.empty()) chats.emplace_back(keys.back().id);
        }
    }
    if (chats.empty()) co_return;
    auto link = servers_.connection(server);
    if (!link) co_return;
    std::optional<std::map<std::string, BotPreview>> reply;
    request::BotPreviews previews{std::move(chats)};
    try {
        reply = co_await call(link, std::move(previews));
    } catch (const std::exception&) {
        co_return;
    }
    if (!reply || !servers_.current(server, link)) co_return;
    // Merged one by one: a chat the reply does not name keeps the preview it had.
    for (auto& [id, preview] : *reply) {
        edit(previews_, StoreField::previews, [&](auto& previews) {
            return put(previews, SessionKey{server, id}, preview);
        });
    }
}

void BotsPart::dropServer(const QUuid& server) {
    auto ofServer = [&](const auto& entry) { return entry.first.server == server; };
    edit(bots_, StoreField::bots, [&](auto& bots) { return bots.erase(server) > 0; });
    edit(botsRead_, StoreField::botsRead, [&](auto& set) { return set.erase(server) > 0; });
    edit(previews_, StoreField::previews,
         [&](auto& previews) { return std::erase_if(previews, ofServer) > 0; });
}

}  // namespace island
