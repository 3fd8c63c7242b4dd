#include <QSemaphore>

#include "island/store/index_part.h"
#include "island/store/store_fixture.h"

using namespace std::chrono_literals;
using namespace island::testing_store;

namespace island {
namespace {

using StoreIndex = StoreTest;

TEST_F(StoreIndex, FreshIndexReplacesUnarchivedSessionsOfItsServerOnly) {
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{item("keep"), item("gone"), with(item("old"), "archived", true)}));
    startConnected();
    ASSERT_EQ(store->items().size(), 3u);

    server.on("list_session_index_items", Answer::ok(QJsonArray{item("keep"), item("new"), item("new")}));
    server.dropConnections();
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return store->items().contains(key("new")); }));
    EXPECT_TRUE(store->items().contains(key("keep")));
    EXPECT_FALSE(store->items().contains(key("gone")));
    EXPECT_TRUE(store->items().contains(key("old")));  // archived: not listed again, kept

    server.on("list_session_index_items", Answer::ok(QJsonArray{}));
    server.dropConnections();
    clock.advance(2s);
    ASSERT_TRUE(until([&] { return !store->items().contains(key("keep")); }));
    EXPECT_EQ(store->items().size(), 1u);
}

TEST_F(StoreIndex, EventsDuringAReadSurviveItsReply) {
    server.on("list_session_index_items", Answer::ok(QJsonArray{item("a"), item("b")}));
    startConnected();
    server.on("list_session_index_items", Answer::hold());
    server.dropConnections();
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return server.calls("list_session_index_items").size() == 2; }));

    // While the read runs, a session is created, one renamed, one switched to another agent.
    deliver("session_created", item("new"));
    deliver("session_title", QJsonObject{{"sessionId", "a"}, {"title", "Renamed"}});
    deliver("agent_event", event("e1", "b", QJsonObject{{"type", "agent_switched"}, {"to", "codex"}}));

    // The reply was taken before them.
    server.reply(server.calls("list_session_index_items").last(),
                 Answer::ok(QJsonArray{item("a"), item("b")}));
    settle();
    EXPECT_TRUE(store->items().contains(key("new")));
    EXPECT_EQ(store->items().at(key("a")).title, "Renamed");
    EXPECT_EQ(store->items().at(key("b")).harness, "codex");

    // The next read is newer than all of them, and holds again.
    server.on("list_session_index_items", Answer::ok(QJsonArray{item("a")}));
    server.dropConnections();
    clock.advance(2s);
    settle();
    EXPECT_FALSE(store->items().contains(key("new")));
    EXPECT_EQ(store->items().at(key("a")).title, "Task a");
}

// Holds the one thread the pool is allowed while a test looks at what the main thread does meanwhile.
class PoolGate {
  public:
    PoolGate() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
    ~PoolGate() {
        open();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(threads_);
    }
    // Takes the pool's thread as soon as the work queued ahead of it is done; answers once it has.
    void close() {
        QThreadPool::globalInstance()->start([this] {
            started_.release();
            held_.acquire();
        });
        started_.acquire();
    }
    void open() {
        if (held_.available() == 0) held_.release();
    }

  private:
    int threads_;
    QSemaphore started_;
    QSemaphore held_;
};

// Runs what was posted to the main thread, and what that posted, without waiting for the pool.
void runPosted() {
    for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
}

TEST_F(StoreIndex, EventsWhileAReplyIsComparedSurviveIt) {
    server.on("list_session_index_items", Answer::ok(QJsonArray{item("a"), item("b")}));
    startConnected();
    server.on("list_session_index_items", Answer::hold());
    server.dropConnections();
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return server.calls("list_session_index_items").size() == 2; }));

    PoolGate gate;
    gate.close();
    server.reply(server.calls("list_session_index_items").last(),
                 Answer::ok(QJsonArray{with(item("a"), "title", "Listed"), item("b"), item("c")}));
    runPosted();  // the reply goes to be read, behind the gate
    gate.open();
    gate.close();  // read: the comparison waits behind the gate
    runPosted();

    // The comparison reads the held sessions while these change them.
    server.push("session_title", QJsonObject{{"sessionId", "a"}, {"title", "Renamed"}});
    server.push("session_deleted", QJsonObject{{"sessionId", "b"}});
    server.push("session_created", item("d"));
    server.push("session_status",
                QJsonObject{{"sessionId", "c"}, {"status", "failed"}, {"modified", "2026-02-01T00:00:00Z"}});
    gate.open();
    settle();

    EXPECT_EQ(store->items().at(key("a")).title, "Renamed");
    EXPECT_FALSE(store->items().contains(key("b")));
    EXPECT_TRUE(store->items().contains(key("d")));
    ASSERT_TRUE(store->items().contains(key("c")));
    EXPECT_EQ(store->items().at(key("c")).status, "failed");
}

TEST_F(StoreIndex, StatusEventsWinWhenNotOlderComparedAsInstants) {
    startConnected();
    struct Case {
        const char* name;
        std::optional<QString> eventModified;
        QString itemModified;
        QString expectedStatus;
    };
    const std::vector<Case> cases = {
        {"event an hour later", "2026-01-01T11:00:00Z", "2026-01-01T10:00:00Z", "failed"},
        {"same time", "2026-01-01T10:00:00Z", "2026-01-01T10:00:00Z", "failed"},
        {"event an hour earlier", "2026-01-01T09:00:00Z", "2026-01-01T10:00:00Z", "completed"},
        {"event without a time", std::nullopt, "2026-01-01T10:00:00Z", "completed"},
        // Instants, not texts: an earlier instant written with an offset sorts after as text, and a later
        // one with a fraction sorts before.
        {"earlier, with an offset", "2026-01-01T10:30:00+02:00", "2026-01-01T10:00:00Z", "completed"},
        {"later, with a fraction", "2026-01-01T10:00:00.250Z", "2026-01-01T10:00:00Z", "failed"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString("s%1").arg(n++);
        QJsonObject status{{"sessionId", id}, {"status", "failed"}};
        if (c.eventModified) status.insert("modified", *c.eventModified);
        deliver("session_status", status);
        settle();  // the notice re-reads the index for the unknown session
        // A send returns the session's entry: stored through the same merge as an index.
        server.on("get_session_by_id", Answer::ok(item(id, "completed", c.itemModified)));
        server.on("send_msg", Answer::ok(QJsonObject{}));
        ASSERT_TRUE(finish(store->send(key(id.toStdString()), "hi", {})).has_value());
        EXPECT_EQ(QString::fromStdString(store->items().at(key(id.toStdString())).status), c.expectedStatus);
    }
}

// A re-read knows a listed session for unchanged from what the read before found alike with it, without
// reading it: each way an event or a send changes a held session must count, so that the next read, listing
// the session as before, brings back what the server lists.
TEST_F(StoreIndex, AReadAfterAHeldSessionChangedBringsBackWhatTheServerLists) {
    QJsonArray listed;
    for (const char* id : {"s0", "s1", "s2", "s3", "s4"}) listed.append(item(id));
    server.on("list_session_index_items", Answer::ok(listed));
    server.on("send_msg", Answer::ok(QJsonObject{}));
    startConnected();  // the first index
    int unlisted = 0;
    auto reread = [&] {
        // A session heard of but not listed starts a re-read, once the wait after the last one has passed.
        const auto reads = server.calls("list_session_index_items").size();
        clock.advance(IndexPart::rereadGapMost);
        deliver("session_status",
                QJsonObject{{"sessionId", QString("unlisted%1").arg(unlisted++)}, {"status", "completed"}});
        return server.calls("list_session_index_items").size() == reads + 1;
    };
    ASSERT_TRUE(reread());  // the lookup is made, and finds every session alike
    struct Case {
        const char* name;
        std::string id;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"a status without its time", "s0",
         [&] {
             deliver("session_status", QJsonObject{{"sessionId", "s0"}, {"status", "failed"}});
         }},
        {"a title", "s1",
         [&] {
             deliver("session_title", QJsonObject{{"sessionId", "s1"}, {"title", "Renamed"}});
         }},
        {"another agent", "s2",
         [&] {
             deliver("agent_event",
                     event("e1", "s2", QJsonObject{{"type", "agent_switched"}, {"to", "codex"}}));
         }},
        {"the session as an event tells it", "s3",
         [&] { deliver("session_changed", with(item("s3"), "title", "Changed")); }},
        {"the session as a send answers it", "s4",
         [&] {
             server.on("get_session_by_id", Answer::ok(with(item("s4"), "model", "sonnet")));
             EXPECT_TRUE(finish(store->send(key("s4"), "hi", {})).has_value());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionItem asListed = store->items().at(key(c.id));
        c.change();
        EXPECT_NE(store->items().at(key(c.id)), asListed);
        ASSERT_TRUE(reread());
        EXPECT_EQ(store->items().at(key(c.id)), asListed);
    }
}

TEST_F(StoreIndex, FailedLoadKeepsItemsAndRecordsTheErrorUntilALoadSucceeds) {
    server.on("list_session_index_items", Answer::ok(QJsonArray{item("a")}));
    startConnected();
    server.on("list_session_index_items", Answer::err("database is locked"));
    server.dropConnections();
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return store->loadErrors().contains(homeId); }));
    EXPECT_EQ(store->loadErrors().at(homeId), "database is locked");
    EXPECT_TRUE(store->items().contains(key("a")));

    server.on("list_session_index_items", Answer::ok(QJsonArray{item("a")}));
    server.dropConnections();
    clock.advance(2s);
    ASSERT_TRUE(until([&] { return !store->loadErrors().contains(homeId); }));
    EXPECT_TRUE(store->listed().contains(homeId));
}

TEST_F(StoreIndex, ProjectsLoadAndAFailedLoadKeepsTheOldList) {
    server.on("list_projects",
              Answer::ok(QJsonArray{QJsonObject{{"path", "/p"}, {"name", "P"}, {"lastSelected", ""}}}));
    startConnected();
    ASSERT_EQ(store->projects().at(homeId).size(), 1u);
    server.on("list_projects", Answer::err("boom"));
    server.dropConnections();
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return server.calls("list_projects").size() == 2; }));
    settle();
    EXPECT_EQ(store->projects().at(homeId).size(), 1u);
    EXPECT_TRUE(store->lastError() == std::nullopt);
}

TEST_F(StoreIndex, CreatedStoresTheItemAndAsksForItsProjectsMarksOnly) {
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{item("a", "completed", "2026-01-01T10:00:00Z", "/one")}));
    startConnected();
    const auto marks = server.calls("pr_marks").size();
    SessionItem fresh;
    fresh.sessionId = "n";
    fresh.projectPath = "/two";
    fresh.status = "in_progress";
    store->created(homeId, fresh);
    EXPECT_TRUE(store->items().contains(key("n")));
    ASSERT_TRUE(until([&] { return server.calls("pr_marks").size() == marks + 1; }));
    settle();
    EXPECT_EQ(server.calls("pr_marks").size(), marks + 1);
    EXPECT_EQ(server.calls("pr_marks").last().args.value("cwd"), "/two");
}

TEST_F(StoreIndex, EqualIndexNotifiesNobody) {
    server.on("list_session_index_items", Answer::ok(QJsonArray{item("a")}));
    startConnected();
    notes.clear();
    server.dropConnections();
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return isUp(homeId); }));
    settle();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), Store::Field::items), 0);
    EXPECT_GE(std::count(notes.begin(), notes.end(), Store::Field::serverState), 2);
}

}  // namespace
TEST_F(StoreIndex, IdsThatDifferOnlyInHalfASurrogatePairNameNoSession) {
    // Two ids that differ only in a lone surrogate would both read as "a\ufffd".
    const QByteArray listed =
        R"({"id":1,"ok":[)"
        R"({"sessionId":"a\ud800","harness":"claude_code","cwd":"/w","projectPath":"/w",)"
        R"("title":"One","model":"opus","permissionMode":"default","status":"completed",)"
        R"("modified":"2026-01-01T10:00:00Z"},)"
        R"({"sessionId":"a\ud801","harness":"claude_code","cwd":"/w","projectPath":"/w",)"
        R"("title":"Two","model":"opus","permissionMode":"default","status":"completed",)"
        R"("modified":"2026-01-01T10:00:00Z"},)"
        R"({"sessionId":"b","harness":"claude_code","cwd":"/w","projectPath":"/w",)"
        R"("title":"Three","model":"opus","permissionMode":"default","status":"completed",)"
        R"("modified":"2026-01-01T10:00:00Z"}]})";
    server.on("list_session_index_items", Answer::raw(listed));
    startConnected();
    EXPECT_TRUE(store->items().contains(key("b")));
    EXPECT_EQ(store->items().size(), 1u);

    server.pushRaw(
        "session_created",
        R"({"event":"session_created","payload":{"sessionId":"c\udc00","harness":"claude_code",)"
        R"("cwd":"/w","projectPath":"/w","title":"Four","model":"opus","permissionMode":"default",)"
        R"("status":"completed","modified":"2026-01-01T10:00:00Z"}})");
    server.pushRaw("session_status",
                   R"({"event":"session_status","payload":{"sessionId":"b\ud83d","status":"in_progress"}})");
    settle();
    EXPECT_EQ(store->items().size(), 1u);
    EXPECT_TRUE(store->indexPart().statuses().empty());
}

}  // namespace island
