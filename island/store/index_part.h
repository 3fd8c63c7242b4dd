#pragma once

#include <string>
#include <vector>

#include "island/protocol/pick_types.h"
#include "island/protocol/session_types.h"
#include "island/store/keyed.h"
#include "island/store/store_part.h"

namespace island {

// Each server's session index, with what events and sends told since, its projects, and what sends keep.
class IndexPart : public StorePart {
  public:
    const SessionMap<SessionItem>& items() const { return items_; }
    const ServerMap<std::vector<Project>>& projects() const { return projects_; }
    // Servers whose index was read at least once.
    const ServerSet& listed() const { return listed_; }
    // The text of each server's last failed index read.
    const ServerMap<std::string>& loadErrors() const { return loadErrors_; }
    // The agent picked for a session that its listed item does not show yet.
    const SessionMap<AgentPick>& unsent() const { return unsent_; }
    // Bot chats that go on in a new session of another agent: the new session's key.
    const SessionMap<SessionKey>& switches() const { return switches_; }
    // How many messages each session was sent.
    const SessionMap<int>& sends() const { return sends_; }

  private:
    friend class Store;
    SessionMap<SessionItem> items_;
    ServerMap<std::vector<Project>> projects_;
    ServerSet listed_;
    ServerMap<std::string> loadErrors_;
    SessionMap<AgentPick> unsent_;
    SessionMap<SessionKey> switches_;
    SessionMap<int> sends_;
};

}  // namespace island
