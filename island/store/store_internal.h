#pragma once

// What the Store and its parts share in their own source files: how an operation calls a server and starts a
// task, and the small rules for writing tables. Not for use outside island/store.

#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include "island/protocol/bot_types.h"
#include "island/protocol/keys.h"
#include "island/protocol/server.h"
#include "island/protocol/session_types.h"
#include "island/store/keyed.h"
#include "island/store/link.h"
#include "island/store/requests.h"
#include "island/store/session_items.h"
#include "island/store/store_part.h"
#include "island/support/spawn.h"

namespace island {

namespace store_detail {

// Thrown into a suspended operation that resumes after its Store was destroyed (the links' one guard).
using StoreGone = OwnerGone;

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

// Keeps a table keyed by sessions from growing with ids the island does not know: once it holds more than a
// few entries beyond the index `known`, the entries of sessions the index does not list go.
template <typename Table>
bool bounded(Table& table, const SessionItems& known) {
    if (table.size() <= known.size() + unknownSlack) return false;
    return std::erase_if(table, [&](const auto& entry) {
               if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, SessionKey>) {
                   return !known.contains(entry);
               } else {
                   return !known.contains(entry.first);
               }
           }) > 0;
}

// One server call on behalf of the Store; see `Link::call`.
template <typename R>
QCoro::Task<typename R::Reply> call(std::shared_ptr<const bool> alive, std::shared_ptr<Link> link,
                                    R request) {
    return Link::call(std::move(link), std::move(request), std::move(alive));
}

template <typename F>
void later(std::shared_ptr<const bool> alive, F start) {
    spawn([alive = std::move(alive), start = std::move(start)]() mutable -> QCoro::Task<> {
        if (!*alive) co_return;
        co_await start();
    });
}

}  // namespace store_detail

template <typename R>
QCoro::Task<typename R::Reply> StorePart::call(std::shared_ptr<Link> link, R request) const {
    return Link::call(std::move(link), std::move(request), alive_);
}

template <typename F>
void StorePart::later(F start) const {
    store_detail::later(alive_, std::move(start));
}

}  // namespace island
