#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "island/protocol/pick_types.h"
#include "island/protocol/session_types.h"
#include "island/store/index_reply.h"
#include "island/store/keyed.h"
#include "island/store/session_items.h"
#include "island/store/store_part.h"
#include "island/support/clock.h"
#include "island/support/deferred.h"

namespace island {

class ServersPart;

// Each server's session index, with what events and sends told since, its projects, and what sends keep.
//
// An index read in flight does not put back sessions that events changed meanwhile, nor deleted ones. A
// session heard of but not listed starts a re-read of its server's index: at most one runs per server, the
// next starts no sooner than `rereadGap` after the last one ended and looks for every session heard of
// meanwhile, and a session a re-read did not list starts no other. So what unknown ids cost follows neither
// how fast a server sends them nor how fast it answers. A re-read that lists none of the sessions it looked
// for doubles the wait before the next, up to `rereadGapMost`: a server that keeps naming sessions it does
// not list is not read whole every two seconds for them. One that lists any brings the wait back to
// `rereadGap`, as does a new link.
class IndexPart : public StorePart {
  public:
    // Whether a session is a bot chat (it keeps a picked model until its listed item shows it).
    using IsBotChat = std::function<bool(const SessionKey&)>;

    // The least time from the end of one re-read of a server's index to the start of the next.
    static constexpr Duration rereadGap = std::chrono::seconds(2);
    // The longest that wait grows to while re-reads find none of the sessions they look for.
    static constexpr Duration rereadGapMost = std::chrono::seconds(32);

    IndexPart(std::shared_ptr<const bool> alive, Clock& clock, const ServersPart& servers,
              IsBotChat isBotChat);
    ~IndexPart() override;

    const SessionItems& items() const { return items_; }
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

    // Whether the session is listed with a turn running.
    bool running(const SessionKey& key) const;
    // The projects of the server's sessions that are neither hidden nor archived.
    std::set<std::string> repos(const QUuid& server) const;
    // The last status heard of each session, laid over what its server lists.
    const SessionMap<StatusEvent>& statuses() const { return statuses_; }
    // Whether a re-read of the server's index is running or waits to start.
    bool rereading(const QUuid& server) const;

    // ---- Loads ----
    QCoro::Task<> load(QUuid server);
    QCoro::Task<> loadProjects(QUuid server);
    // Runs after each series of re-reads has ended.
    std::function<void(const QUuid&)> onReread = [](const QUuid&) {};

    // ---- What sends and the user tell ----
    // Records a session that a send created or changed; a session of a server that is gone is not brought back.
    void record(const SessionKey& key, const SessionItem& item);
    void setUnsent(const SessionKey& key, std::optional<AgentPick> pick);
    void setSwitch(const SessionKey& key, const SessionKey& target);
    void clearSwitch(const SessionKey& key);
    void countSend(const SessionKey& key);

    // ---- What events tell ----
    // A session was heard of: when it is not listed, its server's index is read again.
    void notice(const SessionKey& key);
    // Answers the project of a listed session whose running turn this status ends.
    std::optional<std::string> heardStatus(const QUuid& server, const StatusEvent& event);
    void heardTitle(const QUuid& server, const TitleEvent& title);
    // Answers whether the item was taken (a deleted session is not brought back).
    bool heardItem(const SessionKey& key, SessionItem item);
    void heardSwitch(const SessionKey& key, const std::string& harness);
    void forget(const SessionKey& key);

    // ---- Links ----
    // The server's link was made again: statuses heard over the old one give way to the new index.
    void relinked(const QUuid& server);
    void dropServer(const QUuid& server);

  private:
    using Entries = SessionMap<SessionItem>;

    // Reads a read's reply against the server's held sessions on a worker thread, one comparison per server
    // at a time (each stands for the index as the one before left it), and applies what it found while the
    // link is the one the read went over.
    QCoro::Task<> update(QUuid server, std::shared_ptr<Link> link, QByteArray reply,
                         const SessionSet& touched);
    // Replaces the server's listed sessions with what a comparison found, keeping those `touched` during the
    // read.
    void apply(const QUuid& server, IndexChanges changes, const SessionSet& touched);
    // Gives the item the last status heard for it, when that is not older than the item's.
    void layStatus(const SessionKey& key, SessionItem& item) const;
    // Every change of a held session goes through these: while a worker compares the server's sessions, the
    // entry it may be reading is neither changed in place nor freed, but set aside until it is done; a
    // change in place is told to the server's tracker, as the next comparison must not take the entry for
    // what the last one found alike with it. `change` answers whether it changed anything.
    template <typename F>
    bool changeItem(Entries& items, Entries::iterator at, F&& change);
    bool putItem(Entries& items, const SessionKey& key, SessionItem value);
    void eraseItem(Entries& items, Entries::iterator at);
    // Changes the session through changeItem when the index holds it.
    template <typename F>
    bool changeHeld(SessionItems& items, const SessionKey& key, F&& change);
    void dropStalePick(const SessionKey& key, const SessionItem& item);
    // Records that an event changed a session while index reads of its server are running.
    void touch(const SessionKey& key);
    // Starts the server's re-read now, or once `rereadGap` has passed since the last one ended.
    void startReread(const QUuid& server);
    QCoro::Task<> reread(QUuid server);

    Clock& clock_;
    const ServersPart& servers_;
    IsBotChat isBotChat_;

    // Changed only through changeItem, putItem and eraseItem (and by applying a comparison).
    SessionItems items_;
    ServerMap<std::vector<Project>> projects_;
    ServerSet listed_;
    ServerMap<std::string> loadErrors_;
    SessionMap<AgentPick> unsent_;
    SessionMap<SessionKey> switches_;
    SessionMap<int> sends_;

    struct Reread {
        bool running = false;           // a read runs, or waits for `wait`
        SessionSet pending;             // heard of, not yet covered by a read that started after
        SessionSet unlisted;            // covered by a read that did not list them
        std::optional<WallTime> ended;  // when the last read ended
        Duration gap = rereadGap;       // from then to the next read
        Timer wait;
    };
    ServerMap<Reread> rereads_;
    // The sessions that events changed during each index read in flight, by server.
    ServerMap<std::vector<std::shared_ptr<SessionSet>>> reads_;
    SessionSet deleted_;
    SessionMap<StatusEvent> statuses_;

    // A comparison running on a worker: the held entries taken out of the index meanwhile, kept alive
    // until the worker lets go of them, and what a later reply of the same server waits for.
    struct Comparison {
        struct Retired {
            std::vector<Entries::node_type> entries;
        };
        std::shared_ptr<Retired> retired = std::make_shared<Retired>();
        Deferred<> done;
    };
    ServerMap<Comparison> comparing_;
    // Each server's lookup of its sessions kept between index reads, and what came and went since.
    ServerMap<HeldTracker> held_;
};

}  // namespace island
