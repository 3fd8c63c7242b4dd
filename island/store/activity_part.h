#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/protocol/boat_alert.h"
#include "island/protocol/bot_types.h"
#include "island/protocol/session_types.h"
#include "island/store/keyed.h"
#include "island/store/store_part.h"

namespace island {

// What the servers' sessions are doing now, as their events tell it: pending asks, queued messages,
// background tasks, served ports, boats, stalled bot chats, clones, and the revisions of drafts and routines.
class ActivityPart : public StorePart {
  public:
    const SessionMap<std::vector<AgentEvent>>& asks() const { return asks_; }
    const SessionMap<std::vector<Queued>>& queued() const { return queued_; }
    const SessionMap<std::vector<BackgroundTask>>& tasks() const { return tasks_; }
    const SessionMap<std::vector<std::int64_t>>& serving() const { return serving_; }
    const std::vector<BoatAlert>& boatAlerts() const { return boatAlerts_; }
    const ServerMap<std::map<std::string, BotStalls>>& stallCards() const { return stallCards_; }
    const ServerMap<std::map<std::string, std::string>>& cloneProgress() const { return cloneProgress_; }
    int draftsRevision() const { return draftsRevision_; }
    int routinesRevision() const { return routinesRevision_; }

  private:
    friend class Store;
    SessionMap<std::vector<AgentEvent>> asks_;
    SessionMap<std::vector<Queued>> queued_;
    SessionMap<std::vector<BackgroundTask>> tasks_;
    SessionMap<std::vector<std::int64_t>> serving_;
    std::vector<BoatAlert> boatAlerts_;
    ServerMap<std::map<std::string, BotStalls>> stallCards_;
    ServerMap<std::map<std::string, std::string>> cloneProgress_;
    int draftsRevision_ = 0;
    int routinesRevision_ = 0;
};

}  // namespace island
