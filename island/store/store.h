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
#include "island/store/activity_part.h"
#include "island/store/bots_part.h"
#include "island/store/index_part.h"
#include "island/store/keyed.h"
#include "island/store/link.h"
#include "island/store/marks_part.h"
#include "island/store/servers_part.h"
#include "island/store/transcript.h"
#include "island/store/transcripts_part.h"
#include "island/support/clock.h"

namespace island {

class Defaults;
class Keychain;
class Reachability;

// The branch a session works on: the recorded branch once its worktree is removed, else the branch the
// server observes in its folder, else its recorded branch, else "worktree-" and its worktree's name.
std::optional<std::string> sessionBranch(const std::optional<std::string>& branch,
                                         const std::optional<std::string>& worktreeName, bool worktreeRemoved,
                                         const std::optional<std::string>& observed);

// The one mark to show for a branch with several pull requests: the first open one that is not a draft,
// else the first open one, else the first.
std::optional<PrMark> pickMark(const std::vector<PrMark>& marks);

// The island's one observable picture of every server it knows: links and their health, each server's
// session index, open transcripts, pending asks, queues, projects, pull-request marks, bots and boats,
// and the texts of failed loads and actions. Views read it and are drawn again on `changed`; the Composer
// acts through its operations.
//
// Everything lives on the main thread. Observed fields follow one rule: a write that leaves a field as it
// was notifies nobody, a write that changes it emits `fieldChanged` and `changed`; `transcripts` and `asks`
// notify on every write. Every write of `asks` calls `asksChanged`, every write of `boatAlerts` calls
// `boatChanged`, whether or not the value changed.
//
// Server calls suspend the operation that makes them; whatever changed meanwhile is looked at again
// after the call. A Store may be destroyed with operations still suspended: they end quietly at their
// next resumption.
class Store : public QObject {
    Q_OBJECT
  public:
    // The local server's current address and token, read anew before every connect.
    using Read = std::function<std::optional<island::Link::Address>()>;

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
    ~Store() override;

    // ---- Observed state ----
    // The parts of the picture; a view reads, and listens to, only those it shows.
    const ServersPart& serversPart() const { return serversPart_; }
    const IndexPart& indexPart() const { return indexPart_; }
    const TranscriptsPart& transcriptsPart() const { return transcriptsPart_; }
    const ActivityPart& activityPart() const { return activityPart_; }
    const MarksPart& marksPart() const { return marksPart_; }
    const BotsPart& botsPart() const { return botsPart_; }

    // Each field, as its part holds it.
    const std::vector<Server>& servers() const { return serversPart_.servers(); }
    const ServerMap<Connection::State>& serverState() const { return serversPart_.serverState(); }
    bool online() const { return serversPart_.online(); }
    const ServerSet& awaitingShares() const { return serversPart_.awaitingShares(); }
    const ServerSet& lost() const { return serversPart_.lost(); }
    const ServerSet& covered() const { return serversPart_.covered(); }
    const std::optional<QUuid>& home() const { return serversPart_.home(); }
    const SessionMap<SessionItem>& items() const { return indexPart_.items(); }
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
    std::shared_ptr<island::Link> connection(const QUuid& id) const;
    // The label of the machine a session runs on: nothing for the home server, "Server" for an unknown id.
    std::optional<std::string> machine(const QUuid& id) const;
    std::string name(const QUuid& id) const;
    std::vector<Server> live() const;
    // The pull-request mark of the session's branch, if its project has one.
    std::optional<PrMark> prMark(const SessionKey& key, const SessionItem& item) const;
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
    QCoro::Task<bool> mergeTask(QUuid server, std::string taskId, std::string cwd, std::int64_t number,
                                std::string branch, std::string method);
    void clearLastError();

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
    friend class StoreProbe;  // tests look at the bookkeeping

    // A store with no home server: its servers come from `follow`, and the machines those servers share
    // become servers of their own, reached through them. The island always has a home server; its tests
    // make this one.
    Store(Services services, QObject* parent);

    // ---- Observation ----
    StorePart* partOf(Field field);
    void notify(Field field);
    void wrote(Field field);
    template <typename T>
    void assign(T& slot, T value, Field field);
    // Changes a field in place; `change` answers whether anything changed.
    template <typename T, typename F>
    void edit(T& slot, Field field, F&& change);

    // ---- Links ----
    // The address and token a link last connected with, kept so that a read that answers nothing keeps
    // them (and so that a token from the keychain can stand in before the first connect).
    struct LastAddress {
        std::string url;
        std::string token;
    };
    void start(const Server& server, Read read, std::optional<std::string> client);
    QCoro::Task<> connectWithKeychainToken(Server server, std::shared_ptr<island::Link> link,
                                           std::shared_ptr<LastAddress> last);
    void track(const QUuid& id, const Connection::State& state);
    void countDown(const QUuid& id);
    bool isUp(const QUuid& id) const;
    // Whether `link` is still the link of `server`: a reply that comes over a link that was replaced, or of a
    // server that was forgotten, is out of date and changes nothing.
    bool current(const QUuid& server, const std::shared_ptr<island::Link>& link) const;
    void watchNetwork();
    void drop(const QUuid& id);
    void forget(const QUuid& id);
    void saveIdentities();
    std::unordered_map<Via, std::string> savedIdentities() const;
    QCoro::Task<> connected(QUuid id);

    // ---- Relayed machines ----
    // Machine identity (derived from a token) -> the direct server that the token belongs to.
    using Twins = std::unordered_map<std::string, QUuid>;
    QCoro::Task<> loadShared(QUuid id);
    void reshare();
    QCoro::Task<> share(QUuid parent, std::vector<Sharing::Machine> machines);
    QCoro::Task<Twins> directTwins();
    bool twinUp(const Via& via, const Twins& twins) const;
    bool holdBack(const Via& via, const Twins& twins) const;
    bool isDirect(const QUuid& id) const;

    // ---- Index ----
    QCoro::Task<> loadIndex(QUuid server);
    // Replaces the server's listed sessions with a read's reply, keeping those `touched` during the read.
    void applyIndex(const QUuid& server, std::vector<SessionItem> reply, const SessionSet& touched);
    QCoro::Task<> loadProjects(QUuid server);
    void store(const SessionKey& key, const SessionItem& item);
    std::set<std::string> repos(const QUuid& server) const;
    SessionItem merged(const SessionKey& key, SessionItem item);
    // Gives the item the last status heard for it, when that is not older than the item's.
    void hearStatus(const SessionKey& key, SessionItem& item) const;
    void dropStalePick(const SessionKey& key, const SessionItem& item);
    void forget(const SessionKey& key);
    // Records that an event changed a session while index reads of its server are running.
    void touch(const SessionKey& key);
    // Keeps a table keyed by sessions from growing with ids the island does not know: once it holds more
    // than a few entries beyond the index, the entries of sessions the index does not list go.
    template <typename Table>
    bool bounded(Table& table) const;

    // ---- Transcripts ----
    QCoro::Task<> reload(SessionKey key);
    // The keys that ask for the session's transcript in the form the island shows it.
    JSON::Object readAs(const SessionKey& key) const;

    // ---- Sending ----
    QCoro::Task<std::optional<SessionKey>> accepted(std::shared_ptr<island::Link> link, SessionKey key,
                                                    SessionKey target, SendOutcome outcome);

    // ---- Asks ----
    template <typename R>
    QCoro::Task<std::optional<std::string>> reply(SessionKey key, std::string requestId, R request);
    void retire(const SessionKey& key, const std::string& requestId);

    // ---- Marks ----
    QCoro::Task<> loadMarks(QUuid server, bool force, std::optional<std::set<std::string>> only);

    // ---- Events ----
    // The handler of each server event, by name; an event of another name is ignored.
    struct EventHandler {
        const char* name;
        void (*apply)(Store& store, const QUuid& server, const QByteArray& frame);
    };
    static const std::vector<EventHandler>& eventHandlers();
    void apply(const SessionKey& key, const AgentEvent& event);
    void notice(const SessionKey& key);
    void strand(const SessionKey& key);
    void liveState(const QUuid& server, const LiveState& state);
    void sessionStatus(const QUuid& server, const StatusEvent& event);
    void sessionItem(const QUuid& server, const SessionItem& item, bool created);

    // ---- Bots ----
    QCoro::Task<> loadBots(QUuid server);
    QCoro::Task<> loadPreviews(QUuid server);

    // ---- Calls ----
    // One server call (a request of requests.h), its reply read as the request's reply type off the main
    // thread. Throws what the link or the reading throws; when the Store is gone by the time either
    // finishes, ends the calling operation quietly.
    template <typename R>
    QCoro::Task<typename R::Reply> call(std::shared_ptr<island::Link> link, R request);
    // Starts a detached task on the main thread that ends quietly when the Store is gone.
    template <typename F>
    void later(F start);

    Clock& clock_;
    Keychain& keychain_;
    Defaults& defaults_;
    Reachability& reachability_;
    MakeLink makeLink_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // Observed fields, each in its part; the last action's failure is the Store's own.
    ServersPart serversPart_;
    IndexPart indexPart_;
    TranscriptsPart transcriptsPart_;
    ActivityPart activityPart_;
    MarksPart marksPart_;
    BotsPart botsPart_;
    std::optional<std::string> lastError_;

    // Bookkeeping.
    // Index re-reads for sessions heard of but not listed: at most one runs per server, and one more is
    // queued by sessions heard of while it runs. A session a re-read did not list starts no other.
    struct Reread {
        bool running = false;
        SessionSet pending;   // heard of, not yet covered by a read that started after
        SessionSet unlisted;  // covered by a read that did not list them
    };
    ServerMap<Reread> rereads_;
    // The sessions that events changed during each index read in flight, by server.
    ServerMap<std::vector<std::shared_ptr<SessionSet>>> indexReads_;
    // Agent events for transcripts whose first page is being read, applied after the page.
    SessionMap<std::vector<AgentEvent>> arriving_;
    SessionSet deleted_;
    SessionMap<StatusEvent> statuses_;
    ServerMap<std::shared_ptr<island::Link>> connections_;
    ServerMap<std::vector<Sharing::Machine>> shared_;
    std::unordered_map<Via, std::string> identities_;
    bool resharing_ = false;
    ProjectMap<WallTime> marksAt_;
    std::unordered_set<ProjectKey> marking_;
    int drops_ = 0;
    std::optional<SessionKey> kept_;
    ServerMap<WallTime> downSince_;  // when each server's current outage began
    ServerMap<Timer> countdowns_;    // the 10 s count of each server that went down
    ServerMap<Timer> steady_;        // the 10 s a link must stay up to end its outage
    SessionSet waiting_;
};

}  // namespace island
