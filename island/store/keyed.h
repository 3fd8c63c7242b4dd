#pragma once

// The maps and sets the Store keeps, keyed by server, by session or by project.

#include <QUuid>
#include <unordered_map>
#include <unordered_set>

#include "island/protocol/keys.h"

namespace island {

struct UuidHash {
    std::size_t operator()(const QUuid& id) const noexcept { return qHash(id); }
};
template <typename V>
using ServerMap = std::unordered_map<QUuid, V, UuidHash>;
using ServerSet = std::unordered_set<QUuid, UuidHash>;
template <typename V>
using SessionMap = std::unordered_map<SessionKey, V>;
using SessionSet = std::unordered_set<SessionKey>;
template <typename V>
using ProjectMap = std::unordered_map<ProjectKey, V>;

}  // namespace island
