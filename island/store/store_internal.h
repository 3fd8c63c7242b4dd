#pragma once

// What the Store's own source files share: the observation helpers and the way its operations call a
// server, wait and start tasks. Not for use outside island/store.

#include <exception>
#include <string>

#include "island/connection/decode_reply.h"
#include "island/store/requests.h"
#include "island/store/store.h"
#include "island/support/spawn.h"

namespace island {

namespace store_detail {

// Thrown into a suspended operation that resumes after its Store was destroyed. It is not a
// std::exception, so the operations' own error handling (which records failures as texts) lets it pass,
// and the detached task that started the operation ends quietly.
struct StoreGone {};

// The user-facing text of a failure: a VornError's message, a reading error's description.
inline std::string describe(const std::exception& error) {
    return error.what();
}

// Whether a session is a chat of `bot`: its project is the bot's folder. The one rule for telling bot chats
// from other sessions, whichever way round the question is asked.
inline bool isBotFolder(const Bot& bot, const SessionItem& item) {
    return samePath(bot.path, item.projectPath);
}

// Sets `map[key]` to `value`; answers whether that changed anything.
template <typename Map, typename Key, typename Value>
bool put(Map& map, const Key& key, Value&& value) {
    auto [at, added] = map.try_emplace(key, std::forward<Value>(value));
    if (added) return true;
    if (at->second == value) return false;
    at->second = std::forward<Value>(value);
    return true;
}

// How many entries a table keyed by sessions or by names a server chooses may hold beyond what the island
// knows, so that a flood of made-up ids cannot grow it for good.
constexpr std::size_t unknownSlack = 256;

// Keeps at most `unknownSlack` entries of a table keyed by names (clone slugs, bot ids): past that, the
// others go and `kept` stays. Answers whether anything went.
template <typename Map, typename Key>
bool capped(Map& map, const Key& kept) {
    if (map.size() <= unknownSlack) return false;
    std::erase_if(map, [&](const auto& entry) { return entry.first != kept; });
    return true;
}

}  // namespace store_detail

template <typename Table>
bool Store::bounded(Table& table) const {
    if (table.size() <= indexPart_.items_.size() + store_detail::unknownSlack) return false;
    return std::erase_if(table, [&](const auto& entry) {
               if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, SessionKey>) {
                   return !indexPart_.items_.contains(entry);
               } else {
                   return !indexPart_.items_.contains(entry.first);
               }
           }) > 0;
}

template <typename T>
void Store::assign(T& slot, T value, Field field) {
    const bool differs = !(slot == value);
    if (differs) slot = std::move(value);
    if (differs || field == Field::transcripts || field == Field::asks) notify(field);
    wrote(field);
}

template <typename T, typename F>
void Store::edit(T& slot, Field field, F&& change) {
    const bool changed = change(slot);
    if (changed || field == Field::transcripts || field == Field::asks) notify(field);
    wrote(field);
}

template <typename R>
QCoro::Task<typename R::Reply> Store::call(std::shared_ptr<island::Link> link, R request) {
    using T = typename R::Reply;
    auto alive = alive_;
    QByteArray bytes;
    try {
        bytes = co_await link->callRaw(R::cmd, request.args(), R::timeout);
    } catch (...) {
        if (!*alive) throw store_detail::StoreGone{};
        throw;
    }
    if (!*alive) throw store_detail::StoreGone{};
    try {
        T value = co_await decodeReply<T>(std::move(bytes));
        if (!*alive) throw store_detail::StoreGone{};
        co_return value;
    } catch (const store_detail::StoreGone&) {
        throw;
    } catch (...) {
        if (!*alive) throw store_detail::StoreGone{};
        throw;
    }
}

template <typename F>
void Store::later(F start) {
    spawn([alive = alive_, start = std::move(start)]() mutable -> QCoro::Task<> {
        if (!*alive) co_return;
        co_await start();
    });
}

}  // namespace island
