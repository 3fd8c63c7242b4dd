#pragma once

#include <QCoro/QCoroTask>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/protocol/boat_alert.h"
#include "island/protocol/bot_types.h"
#include "island/protocol/live_state.h"
#include "island/protocol/pick_types.h"
#include "island/protocol/session_types.h"
#include "island/store/keyed.h"
#include "island/store/store_part.h"

namespace island {

class IndexPart;
class ServersPart;

// What the servers' sessions are doing now, as their events tell it: pending asks, queued messages,
// background tasks, served ports, boats, stalled bot chats, clones, and the revisions of drafts and routines;
// and answering asks. Tables keyed by sessions keep to the sessions the index knows, with a little slack.
class ActivityPart : public StorePart {
  public:
    ActivityPart(std::shared_ptr<const bool> alive, const ServersPart& servers, const IndexPart& index);

    const SessionMap<std::vector<AgentEvent>>& asks() const { return asks_; }
    const SessionMap<std::vector<Queued>>& queued() const { return queued_; }
    const SessionMap<std::vector<BackgroundTask>>& tasks() const { return tasks_; }
    const SessionMap<std::vector<std::int64_t>>& serving() const { return serving_; }
    const std::vector<BoatAlert>& boatAlerts() const { return boatAlerts_; }
    const ServerMap<std::map<std::string, BotStalls>>& stallCards() const { return stallCards_; }
    const ServerMap<std::map<std::string, std::string>>& cloneProgress() const { return cloneProgress_; }
    int draftsRevision() const { return draftsRevision_; }
    int routinesRevision() const { return routinesRevision_; }

    // ---- Answering asks; each answers the failure's text (and keeps the ask), or nothing ----
    QCoro::Task<std::optional<std::string>> respond(SessionKey key, std::string requestId,
                                                    std::string optionId);
    QCoro::Task<std::optional<std::string>> answer(SessionKey key, std::string requestId,
                                                   std::map<std::string, std::string> answers);

    // ---- What events tell ----
    // The whole picture of a server's activity, as a link that comes up hears it.
    void heardLive(const QUuid& server, const LiveState& state);
    // An agent event: asks come and go, a message leaves the queue, background tasks change.
    void heard(const SessionKey& key, const AgentEvent& event);
    // A session whose turn ended and has no background task left has no ask left either.
    void strand(const SessionKey& key);
    void heardStalls(const QUuid& server, BotStalls stalls);
    void heardServing(const QUuid& server, ServingEvent serving);
    // Boats are the home server's to report.
    void heardBoats(const QUuid& server, std::vector<BoatAlert> alerts);
    void heardQueue(const QUuid& server, QueueChanged queue);
    void heardClone(const QUuid& server, const CloneProgress& progress);
    void draftsChanged();
    void routinesChanged();
    // A message a send left in the session's queue.
    void queue(const SessionKey& key, const Queued& queued);
    void forget(const SessionKey& key);
    void dropServer(const QUuid& server);

  private:
    template <typename R>
    QCoro::Task<std::optional<std::string>> reply(SessionKey key, std::string requestId, R request);
    void retire(const SessionKey& key, const std::string& requestId);

    const ServersPart& servers_;
    const IndexPart& index_;

    SessionMap<std::vector<AgentEvent>> asks_;
    // The request ids of each session's asks, so that an ask heard again is recognised without a scan; kept
    // with every write of `asks_`.
    SessionMap<std::unordered_set<std::string>> askIds_;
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
