#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/protocol/boat_alert.h"
#include "island/protocol/bot_types.h"
#include "island/protocol/keys.h"
#include "island/protocol/live_state.h"
#include "island/protocol/pick_types.h"
#include "island/protocol/pull_request_types.h"
#include "island/protocol/server.h"
#include "island/protocol/session_types.h"
#include "island/protocol/vorn_error.h"
#include "island/store/activity_part.h"
#include "island/store/bots_part.h"
#include "island/store/follow_ups.h"
#include "island/store/index_part.h"
#include "island/store/keyed.h"
#include "island/store/link.h"
#include "island/store/marks_part.h"
#include "island/store/relay.h"
#include "island/store/servers_part.h"
#include "island/store/session_marks.h"
#include "island/store/transcript.h"
#include "island/store/transcripts_part.h"
#include "island/support/clock.h"

namespace island {

class Defaults;
class Keychain;
class Reachability;

// The island's one observable picture of every server it knows: links and their health, each server's
// session index, open transcripts, pending asks, queues, projects, pull-request marks, bots and boats,
// and the texts of failed loads and actions. Views read it and are drawn again on `changed`; the Composer
// acts through its operations.
//
// The fields and the operations of each topic live in a part (servers_part.h, index_part.h, ...); the Store
// makes the parts, hands them out read-only, runs their operations, routes server events to them and does
// what spans several of them (what follows a handshake, forgetting a server, sending).
//
// Everything lives on the main thread. Observed fields follow one rule: a write that leaves a field as it
// was notifies nobody, a write that changes it emits `fieldChanged` and `changed` (and its part's
// `changed`); `transcripts` and `asks` notify on every write. Every write of `asks` calls `asksChanged`,
// every write of `boatAlerts` calls `boatChanged`, whether or not the value changed.
//
// Server calls suspend the operation that makes them; whatever changed meanwhile is looked at again
// after the call. A Store may be destroyed with operations still suspended: they end quietly at their
// next resumption.
class Store : public QObject {
    Q_OBJECT
  public:
    // The local server's current address and token, read anew before every connect.
    using Read = ServersPart::Read;

    // The platform services the Store works with; each must outlive it.
    struct Services {
        Clock& clock;
        Keychain& keychain;
        Defaults& defaults;
        Reachability& reachability;
        // How links to servers are made; the island's are Connections on `clock`.
        MakeLink makeLink = {};
    };

    // The observed fields, for observers that care which one changed.
    using Field = StoreField;

    // Makes the store for the local server, starts its link with the client name "island" and connects
    // it, and begins watching the network.
    Store(Server local, Read read, Services services, QObject* parent = nullptr);
    // Makes a store with no home server: its servers come from `follow`, and the machines those servers share
    // become servers of their own, reached through them (its `relay`). The island never makes one.
    explicit Store(Services services, QObject* parent = nullptr);
    ~Store() override;

    // ---- Observed state ----
    // The parts of the picture; a view reads, and listens to, only those it shows.
    const ServersPart& serversPart() const { return serversPart_; }
    const IndexPart& indexPart() const { return indexPart_; }
    const TranscriptsPart& transcriptsPart() const { return transcriptsPart_; }
    const ActivityPart& activityPart() const { return activityPart_; }
    const MarksPart& marksPart() const { return marksPart_; }
    const BotsPart& botsPart() const { return botsPart_; }
    // The relayed machines of a store without a home server; nothing for the island's.
    const Relay* relay() const { return relay_.get(); }
    Relay* relay() { return relay_.get(); }

    // Each field, as its part holds it.
    const std::vector<Server>& servers() const { return serversPart_.servers(); }
    const ServerMap<Connection::State>& serverState() const { return serversPart_.serverState(); }
    bool online() const { return serversPart_.online(); }
    const ServerSet& awaitingShares() const { return serversPart_.awaitingShares(); }
    const ServerSet& lost() const { return serversPart_.lost(); }
    const ServerSet& covered() const { return serversPart_.covered(); }
    const std::optional<QUuid>& home() const { return serversPart_.home(); }
    const SessionItems& items() const { return indexPart_.items(); }
    const ServerMap<std::vector<Project>>& projects() const { return indexPart_.projects(); }
    const ServerSet& listed() const { return indexPart_.listed(); }
    const ServerMap<std::string>& loadErrors() const { return indexPart_.loadErrors(); }
    const SessionMap<AgentPick>& unsent() const { return indexPart_.unsent(); }
    const SessionMap<int>& sends() const { return indexPart_.sends(); }
    const SessionMap<Transcript>& transcripts() const { return transcriptsPart_.transcripts(); }
    const SessionMap<std::string>& transcriptErrors() const { return transcriptsPart_.transcriptErrors(); }
    const SessionSet& serverRead() const { return transcriptsPart_.serverRead(); }
    const SessionMap<std::string>& olderErrors() const { return transcriptsPart_.olderErrors(); }
    const SessionSet& olderLoading() const { return transcriptsPart_.olderLoading(); }
    const SessionMap<std::vector<AgentEvent>>& asks() const { return activityPart_.asks(); }
    const SessionMap<std::vector<Queued>>& queued() const { return activityPart_.queued(); }
    const SessionMap<std::vector<BackgroundTask>>& tasks() const { return activityPart_.tasks(); }
    const SessionMap<std::vector<std::int64_t>>& serving() const { return activityPart_.serving(); }
    const std::vector<BoatAlert>& boatAlerts() const { return activityPart_.boatAlerts(); }
    const ServerMap<std::map<std::string, BotStalls>>& stallCards() const {
        return activityPart_.stallCards();
    }
    const ServerMap<std::map<std::string, std::string>>& cloneProgress() const {
        return activityPart_.cloneProgress();
    }
    int draftsRevision() const { return activityPart_.draftsRevision(); }
    int routinesRevision() const { return activityPart_.routinesRevision(); }
    const ProjectMap<std::map<std::string, PrMark>>& marks() const { return marksPart_.marks(); }
    const ServerMap<std::vector<Bot>>& bots() const { return botsPart_.bots(); }
    const ServerSet& botsRead() const { return botsPart_.botsRead(); }
    const SessionMap<BotPreview>& previews() const { return botsPart_.previews(); }
    const std::optional<std::string>& lastError() const { return lastError_; }

    // ---- Callbacks, installed once by the Composer ----
    std::function<void()> asksChanged = [] {};
    std::function<void()> linksMayHaveMoved = [] {};
    std::function<void()> boatChanged = [] {};
    std::function<void(QUuid)> onConnected = [](QUuid) {};

    // ---- Lookups ----
    // The bot whose folder is the session's project, when there is one: the session is a bot chat.
    std::optional<Bot> bot(const SessionKey& key) const;
    // Whether the Store holds a link to the server, connected or not.
    bool linked(const QUuid& id) const { return serversPart_.connection(id) != nullptr; }
    // The connection whose server loads the images of `id`'s sessions, for the views; none without a link.
    Connection* imageServer(const QUuid& id) const { return serversPart_.imageServer(id); }
    // The label of the machine a session runs on: nothing for the home server, "Server" for an unknown id.
    std::optional<std::string> machine(const QUuid& id) const;
    std::string name(const QUuid& id) const;
    std::vector<Server> live() const;
    // The pull-request mark of the session's branch, if its project has one.
    std::optional<PrMark> prMark(const SessionKey& key, const SessionItem& item) const;
    // The status marks of a session (session_marks.cpp); all clear for a session the index does not hold.
    Marks marks(const SessionKey& key) const;
    // The keys of a bot's chats on a server, oldest first.
    std::vector<SessionKey> botChat(const QUuid& server, const Bot& bot) const;

    // ---- Links ----
    // Makes the followed servers those of `links` (besides the home server): forgets the others, renames
    // known ones, and starts a new link where the address or token changed.
    struct Followed {
        Server server;
        std::string url;
        std::string token;
    };
    void follow(const std::vector<Followed>& links);
    // Gives links that are down a fresh count and reconnects them (all that are not connected when `now`).
    void resume(bool now);

    // ---- Index ----
    // Records a session that a send created or changed.
    void created(const QUuid& server, const SessionItem& item);
    // Sets or clears the agent picked for a session that its listed item does not show yet.
    void setUnsent(const SessionKey& key, std::optional<AgentPick> pick);

    // ---- Transcripts ----
    QCoro::Task<> load(SessionKey key);
    QCoro::Task<> retryLoad(SessionKey key);
    QCoro::Task<> loadOlder(SessionKey key);
    void dropTranscripts(std::optional<SessionKey> keeping);

    // ---- Actions; a failure leaves its text in `lastError` ----
    QCoro::Task<std::optional<SessionKey>> send(SessionKey key, std::string prompt,
                                                std::vector<std::string> attachments,
                                                std::optional<std::string> harness = {},
                                                std::optional<std::string> model = {},
                                                std::optional<std::string> effort = {},
                                                std::optional<std::string> stance = {},
                                                std::optional<bool> fast = {});
    // Answer an ask; the ask leaves `asks` once its server took the answer. Anything else (no link, a
    // refusal, a time-out) keeps the ask and answers why, as `lastError` does.
    QCoro::Task<std::optional<std::string>> respond(SessionKey key, std::string requestId,
                                                    std::string optionId);
    QCoro::Task<std::optional<std::string>> answer(SessionKey key, std::string requestId,
                                                   std::map<std::string, std::string> answers);
    // Merges a waiting task's pull request: none once merged, else why not (also left in `lastError`), so
    // merges running side by side each hear their own failure.
    QCoro::Task<std::optional<std::string>> mergeTask(QUuid server, std::string taskId, std::string cwd,
                                                      std::int64_t number, std::string branch,
                                                      std::string method);
    void clearLastError();

    // ---- Calls of the Composer ----
    // One request to the server through its link (see `Link::call`; `alive` is the caller's guard); throws
    // "Not connected" when the Store holds no link to it. The Store hands out no link: this is the
    // Composer's one way to a server.
    template <typename R>
    QCoro::Task<typename R::Reply> call(QUuid server, R request, Alive alive) const;
    // Sends a local file to the server under `name`; answers the path the server keeps it under.
    QCoro::Task<std::string> upload(QUuid server, std::string path, std::string name, Alive alive) const;

    // ---- Marks ----
    // Fetches the marks of projects that have an open pull request and were not fetched for 30 s; the
    // shell calls it every 30 s while the island is shown.
    QCoro::Task<> pollMarks();

    // ---- Server events ----
    // Applies one event frame that the server `server` pushed; a payload that does not read is ignored.
    void handle(const QUuid& server, const std::string& name, const QByteArray& frame);

  signals:
    // Some observed field changed; the view host schedules a redraw.
    void changed();
    void fieldChanged(Store::Field field);

  private:
    // Only a store without a home server relays the machines its servers share.
    struct WithRelay {
        bool value;
    };
    Store(Services& services, WithRelay withRelay, QObject* parent);

    // The parts' signals become the Store's, and their writes call the Composer's callbacks.
    void observe(StorePart& part);
    void fail(std::optional<std::string> text);
    void wire();

    // ---- Links ----
    QCoro::Task<> connected(QUuid id);
    void forget(const QUuid& id);
    // Drops everything held for a server and the servers relayed through it.
    void drop(const QUuid& id);

    // ---- Sending ----
    QCoro::Task<std::optional<SessionKey>> accepted(std::shared_ptr<island::Link> link, SessionKey key,
                                                    SessionKey target, SendOutcome outcome);

    // ---- Events ----
    // The handler of each server event, by name; an event of another name is ignored.
    struct EventHandler {
        const char* name;
        void (*apply)(Store& store, const QUuid& server, const QByteArray& frame);
    };
    static const std::vector<EventHandler>& eventHandlers();
    void heard(const SessionKey& key, const AgentEvent& event);
    void heardStatus(const QUuid& server, const StatusEvent& event);
    void heardItem(const QUuid& server, SessionItem item, bool created);
    // Follow-up loads of a server, combined with those already running (see FollowUps).
    void loadBotsLater(const QUuid& server);
    void loadMarksLater(const QUuid& server, const std::string& path, bool force);

    Clock& clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    ServersPart serversPart_;
    IndexPart indexPart_;
    BotsPart botsPart_;
    TranscriptsPart transcriptsPart_;
    ActivityPart activityPart_;
    MarksPart marksPart_;
    std::unique_ptr<Relay> relay_;
    // The loads that events start, combined.
    FollowUps followUps_{alive_};
    // The last action's failure is the Store's own.
    std::optional<std::string> lastError_;
};

template <typename R>
QCoro::Task<typename R::Reply> Store::call(QUuid server, R request, Alive alive) const {
    auto link = serversPart_.connection(server);
    if (!link) throw VornError("Not connected");
    co_return co_await Link::call(std::move(link), std::move(request), std::move(alive));
}

}  // namespace island
