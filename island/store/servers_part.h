#pragma once

#include <QUuid>
#include <optional>
#include <vector>

#include "island/connection/connection.h"
#include "island/protocol/server.h"
#include "island/store/keyed.h"
#include "island/store/store_part.h"

namespace island {

// The servers the Store knows and the health of their links.
class ServersPart : public StorePart {
  public:
    const std::vector<Server>& servers() const { return servers_; }
    const ServerMap<Connection::State>& serverState() const { return serverState_; }
    bool online() const { return online_; }
    // Direct servers whose shared machines are not read yet.
    const ServerSet& awaitingShares() const { return awaitingShares_; }
    // Servers down for 10 s and more, or refused.
    const ServerSet& lost() const { return lost_; }
    // Direct servers whose machine is also reached through another server.
    const ServerSet& covered() const { return covered_; }
    const std::optional<QUuid>& home() const { return home_; }

  private:
    friend class Store;
    std::vector<Server> servers_;
    ServerMap<Connection::State> serverState_;
    bool online_ = true;
    ServerSet awaitingShares_;
    ServerSet lost_;
    ServerSet covered_;
    std::optional<QUuid> home_;
};

}  // namespace island
