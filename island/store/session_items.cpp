/*
 * Reads a map of maps, one per server, as if it were a single map. The iterator holds a place
 * among the servers, their end and a place in one server's entries; `settle` carries it past
 * servers with no entries, so short of the end it stands on an entry. Lookups go by `key.server`
 * first and add no server that is missing.
 */
#include "island/store/session_items.h"

#include <stdexcept>

namespace island {

namespace {
// Lets `of` answer a reference for an unknown server.
const SessionItems::Entries none;
}  // namespace

SessionItems::const_iterator& SessionItems::const_iterator::operator++() {
    ++entry_;
    if (entry_ == server_->second.end()) {
        ++server_;
        settle();
    }
    return *this;
}

void SessionItems::const_iterator::settle() {
    while (server_ != servers_ && server_->second.empty()) ++server_;
    // At the end `entry_` keeps its old value, which is why equality does not compare it there.
    if (server_ != servers_) entry_ = server_->second.begin();
}

SessionItems::const_iterator SessionItems::begin() const {
    const_iterator first{servers_.begin(), servers_.end(), {}};
    first.settle();
    return first;
}

SessionItems::const_iterator SessionItems::find(const SessionKey& key) const {
    auto server = servers_.find(key.server);
    if (server == servers_.end()) return end();
    auto entry = server->second.find(key);
    if (entry == server->second.end()) return end();
    return {server, servers_.end(), entry};
}

bool SessionItems::contains(const SessionKey& key) const {
    return of(key.server).contains(key);
}

const SessionItem& SessionItems::at(const SessionKey& key) const {
    auto entry = find(key);
    if (entry == end()) throw std::out_of_range("no such session in the index");
    return entry->second;
}

std::size_t SessionItems::size() const {
    std::size_t count = 0;
    for (const auto& [server, entries] : servers_) count += entries.size();
    return count;
}

const SessionItems::Entries& SessionItems::of(const QUuid& server) const {
    auto found = servers_.find(server);
    return found == servers_.end() ? none : found->second;
}

SessionItems::Entries* SessionItems::entries(const QUuid& server) {
    auto found = servers_.find(server);
    return found == servers_.end() ? nullptr : &found->second;
}

}  // namespace island
