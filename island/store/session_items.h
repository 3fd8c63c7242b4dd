#pragma once

#include <QUuid>
#include <cstddef>
#include <iterator>

#include "island/protocol/session_types.h"
#include "island/store/keyed.h"

namespace island {

// The sessions the index holds, each server's in a map of its own. A server's first index then changes
// hands whole however many sessions other servers hold, and work on one server's sessions (comparing a
// re-read, forgetting the server) never walks another's. Read like one map keyed by `SessionKey`.
class SessionItems {
  public:
    using Entries = SessionMap<SessionItem>;
    using value_type = Entries::value_type;

    // Walks every server's entries, server after server (an unordered walk, as the map's own).
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SessionItems::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return *entry_; }
        pointer operator->() const { return &*entry_; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            auto was = *this;
            ++*this;
            return was;
        }
        // Iterators of one server compare by entry; the end has no entry to compare.
        bool operator==(const const_iterator& other) const {
            return server_ == other.server_ && (server_ == servers_ || entry_ == other.entry_);
        }

      private:
        friend class SessionItems;
        using Servers = ServerMap<Entries>::const_iterator;
        const_iterator(Servers server, Servers end, Entries::const_iterator entry)
            : server_(server), servers_(end), entry_(entry) {}
        // Moves on from an exhausted (or empty) server to the next that holds an entry.
        void settle();

        Servers server_;
        Servers servers_;  // the end of the servers
        Entries::const_iterator entry_;
    };
    using iterator = const_iterator;

    const_iterator begin() const;
    const_iterator end() const { return {servers_.end(), servers_.end(), {}}; }
    const_iterator find(const SessionKey& key) const;
    bool contains(const SessionKey& key) const;
    // Throws std::out_of_range when the session is not held, as a map's `at` does.
    const SessionItem& at(const SessionKey& key) const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }

    // One server's entries, empty when it holds none.
    const Entries& of(const QUuid& server) const;
    // One server's entries to change: null when it holds none, or made when missing.
    Entries* entries(const QUuid& server);
    Entries& make(const QUuid& server) { return servers_[server]; }
    // Lets go of a server's map whole (an emptied map would otherwise stay for good).
    void eraseServer(const QUuid& server) { servers_.erase(server); }

  private:
    ServerMap<Entries> servers_;
};

}  // namespace island
