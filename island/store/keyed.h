#pragma once

// The maps and sets the Store keeps, keyed by server, by session or by project.

#include <QUuid>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "island/protocol/hashing.h"
#include "island/protocol/keys.h"

namespace island {

struct UuidHash {
    std::size_t operator()(const QUuid& id) const noexcept { return qHash(id); }
};
template <typename V>
using ServerMap = std::unordered_map<QUuid, V, UuidHash>;
using ServerSet = std::unordered_set<QUuid, UuidHash>;
// A session key that borrows its id, for looking a session up without copying the id.
struct SessionKeyView {
    const QUuid& server;
    std::string_view id;
};

// Hashes and compares session keys and views of them alike (the same hash as SessionKey's own).
//
// The key's overload is deliberately not noexcept: libstdc++ then keeps each entry's hash beside it, so
// walking a bucket, rehashing, or moving entries between maps (an index reply into the index) never hashes a
// 36-byte id again.
struct SessionKeyHash {
    using is_transparent = void;
    std::size_t operator()(const SessionKey& key) const { return hashValue(key); }
    std::size_t operator()(const SessionKeyView& key) const noexcept {
        return hashOf(qHash(key.server), key.id);
    }
};
struct SessionKeyEqual {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept {
        return a.server == b.server && std::string_view(a.id) == std::string_view(b.id);
    }
};

template <typename V>
using SessionMap = std::unordered_map<SessionKey, V, SessionKeyHash, SessionKeyEqual>;
using SessionSet = std::unordered_set<SessionKey, SessionKeyHash, SessionKeyEqual>;
template <typename V>
using ProjectMap = std::unordered_map<ProjectKey, V>;

}  // namespace island
