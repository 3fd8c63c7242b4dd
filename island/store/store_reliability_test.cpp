// A store facing servers that vanish, answer garbage or flood it: it stays consistent, nothing waits
// forever, nothing crashes.
#include "island/store/store_fixture.h"

using namespace std::chrono_literals;
using namespace island::testing_store;

namespace island {
namespace {

using StoreReliability = StoreTest;

TEST_F(StoreReliability, ServerGoingAwayMidLoadFailsTheLoadAndTheNextConnectLoadsAgain) {
    server.on("list_session_index_items", Answer::hold());
    makeStore();
    ASSERT_TRUE(until([&] { return server.calls("list_session_index_items").size() == 1; }));
    server.dropConnections();
    ASSERT_TRUE(until([&] { return store->loadErrors().contains(homeId); }));
    EXPECT_FALSE(store->listed().contains(homeId));

    server.on("list_session_index_items", Answer::ok(QJsonArray{item("a")}));
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return store->listed().contains(homeId); }));
    EXPECT_TRUE(store->items().contains(key("a")));
    EXPECT_FALSE(store->loadErrors().contains(homeId));
}

TEST_F(StoreReliability, UnansweredCallsEndAfterTheirTimeOut) {
    server.on("list_session_index_items", Answer::hold());
    makeStore();
    ASSERT_TRUE(until([&] { return server.calls("list_session_index_items").size() == 1; }));
    clock.advance(59s);
    drainEvents();
    EXPECT_FALSE(store->loadErrors().contains(homeId));
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return store->loadErrors().contains(homeId); }));
    EXPECT_EQ(store->loadErrors().at(homeId), "The server took too long to answer list_session_index_items");
    // The rest of the loads went on after it.
    ASSERT_TRUE(until([&] { return !server.calls("list_projects").isEmpty(); }));

    // An action waits no longer than its own time-out either.
    server.on("merge_pr", Answer::hold());
    bool done = false;
    spawn([&]() -> QCoro::Task<> {
        co_await store->mergeTask(homeId, "t", "/w", 1, "b", "merge");
        done = true;
    });
    ASSERT_TRUE(until([&] { return !server.calls("merge_pr").isEmpty(); }));
    clock.advance(119s);
    drainEvents();
    EXPECT_FALSE(done);
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_EQ(store->lastError(), "The server took too long to answer merge_pr");
}

TEST_F(StoreReliability, GarbageRepliesAreFailuresNotCrashes) {
    server.on("list_session_index_items", Answer::ok(QJsonObject{{"not", "a list"}}));
    server.on("list_projects", Answer::ok("nonsense"));
    server.on("list_bots", Answer::ok(QJsonArray{QJsonObject{{"id", 5}}}));
    server.on("pr_marks", Answer::ok(QJsonArray{1, 2, 3}));
    startConnected();
    ASSERT_TRUE(store->loadErrors().contains(homeId));
    EXPECT_TRUE(store->items().empty());
    EXPECT_FALSE(store->projects().contains(homeId));
    EXPECT_TRUE(store->botsRead().contains(homeId));
    EXPECT_FALSE(store->bots().contains(homeId));

    // A reply that is not JSON at all fails the read.
    server.on("get_session_by_id", Answer::raw("{{{ not json"));
    finish(store->load(key("s")));
    EXPECT_TRUE(store->transcriptErrors().contains(key("s")));

    // Payloads of no known shape are ignored.
    deliver("session_created", QJsonObject{{"sessionId", 3}});
    EXPECT_TRUE(store->items().empty());
    EXPECT_TRUE(isUp(homeId));
}

TEST_F(StoreReliability, FloodOfEventsLeavesTheTablesConsistent) {
    QJsonArray listed;
    for (int i = 0; i < 50; ++i) listed.append(item(QString("s%1").arg(i), "in_progress"));
    server.on("list_session_index_items", Answer::ok(listed));
    startConnected();
    const auto reads = server.calls("list_session_index_items").size();

    // 50 sessions, 40 asks each; every other ask is decided again; unknown sessions in between.
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 50; ++i) {
            const QString session = QString("s%1").arg(i);
            const QString request = QString("r%1").arg(round);
            server.push("agent_event", event(session + request, session, permission(request)));
            if (round % 2 == 1) {
                server.push("agent_event",
                            event(session + request + "d", session,
                                  QJsonObject{{"type", "permission_decided"}, {"requestId", request}}));
            }
        }
        server.push("agent_event",
                    event(QString("u%1").arg(round), QString("unknown%1").arg(round), said("x")));
    }
    deliver("drafts_changed", QJsonValue::Null);
    settle();

    ASSERT_EQ(store->asks().size(), 50u);
    for (const auto& [key, asks] : store->asks()) {
        ASSERT_EQ(asks.size(), 20u);  // the undecided half, in order
        EXPECT_EQ(asks.front().payload.as<PermissionRequest>()->requestId, "r0");
    }
    // Unknown sessions during the flood cost few index reads, not one per event.
    EXPECT_LE(server.calls("list_session_index_items").size(), reads + 2);
    EXPECT_FALSE(store->indexPart().rereading(homeId));
}

TEST_F(StoreReliability, FloodOfUnknownSessionsNeitherGrowsTheTablesNorRereadsPerEvent) {
    startConnected();
    server.on("list_session_index_items", Answer::hold());
    const auto reads = server.calls("list_session_index_items").size();
    auto flood = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const QString id = QString("ghost%1").arg(i);
            server.push("session_status", QJsonObject{{"sessionId", id}, {"status", "in_progress"}});
            server.push(
                "queue_changed",
                QJsonObject{{"sessionId", id},
                            {"queued", QJsonArray{QJsonObject{
                                           {"id", "q"}, {"text", "x"}, {"attachmentPaths", QJsonArray{}}}}}});
            server.push("session_serving", QJsonObject{{"sessionId", id}, {"ports", QJsonArray{3000}}});
            server.push("agent_event", event("p" + id, id, permission("r")));
            server.push("clone_progress", QJsonObject{{"slug", id}, {"line", "1%"}});
            server.push("bot_stalls_changed",
                        QJsonObject{{"botId", id}, {"chatId", "c"}, {"rows", QJsonArray{}}});
        }
        settle();
    };

    // One read runs for the first burst, one is queued behind it for all that came while it ran.
    flood(0, 1000);
    EXPECT_EQ(server.calls("list_session_index_items").size(), reads + 1);
    flood(1000, 2000);
    EXPECT_EQ(server.calls("list_session_index_items").size(), reads + 1);
    server.reply(server.calls("list_session_index_items").last(), Answer::ok(QJsonArray{}));
    settle();
    // That read listed none of them, so the next waits twice as long.
    clock.advance(2 * IndexPart::rereadGap - 1ms);
    settle();
    EXPECT_EQ(server.calls("list_session_index_items").size(), reads + 1);
    clock.advance(1ms);
    settle();
    EXPECT_EQ(server.calls("list_session_index_items").size(), reads + 2);
    server.reply(server.calls("list_session_index_items").last(), Answer::ok(QJsonArray{}));
    settle();
    EXPECT_FALSE(store->indexPart().rereading(homeId));

    // Sessions a read did not list start no other.
    flood(0, 200);
    EXPECT_EQ(server.calls("list_session_index_items").size(), reads + 2);

    constexpr std::size_t bound = 300;  // a few hundred unknown ids at most
    EXPECT_LE(store->queued().size(), bound);
    EXPECT_LE(store->serving().size(), bound);
    EXPECT_LE(store->asks().size(), bound);
    EXPECT_LE(store->cloneProgress().at(homeId).size(), bound);
    EXPECT_LE(store->stallCards().at(homeId).size(), bound);
    EXPECT_LE(store->indexPart().statuses().size(), bound);
}

TEST_F(StoreReliability, FollowUpLoadsOfAFloodRunOnceWithOneMoreBehindIt) {
    startConnected();
    server.on("list_bots", Answer::hold());
    server.on("pr_marks", Answer::hold());
    const auto bots = server.calls("list_bots").size();
    const auto marks = server.calls("pr_marks").size();
    for (int i = 0; i < 1000; ++i) {
        server.push("bots_changed", QJsonValue::Null);
        server.push("session_created",
                    item(QString("n%1").arg(i), "in_progress", "2026-01-01T10:00:00Z", "/work/p"));
    }
    settle();
    EXPECT_EQ(server.calls("list_bots").size(), bots + 1);
    EXPECT_EQ(server.calls("pr_marks").size(), marks + 1);

    // The events that came while each ran make one more run, once.
    server.reply(server.calls("list_bots").last(), Answer::ok(QJsonArray{}));
    server.reply(server.calls("pr_marks").last(), Answer::ok(QJsonArray{}));
    settle();
    EXPECT_EQ(server.calls("list_bots").size(), bots + 2);
    server.reply(server.calls("list_bots").last(), Answer::ok(QJsonArray{}));
    settle();
    EXPECT_EQ(server.calls("list_bots").size(), bots + 2);
    EXPECT_EQ(server.calls("pr_marks").size(), marks + 1);  // read just now: an unforced read is not due

    // A new project in every event: a bounded number of reads wait at once.
    const auto before = server.calls("pr_marks").size();
    for (int i = 0; i < 1000; ++i)
        server.push("session_changed", item(QString("m%1").arg(i), "completed", "2026-01-01T10:00:00Z",
                                            QString("/work/p%1").arg(i)));
    settle();
    EXPECT_GT(server.calls("pr_marks").size(), before);
    EXPECT_LE(server.calls("pr_marks").size(), before + FollowUps::perServer);

    // Reads that ended make room again: the bound counts what runs, not what ran.
    server.on("pr_marks", Answer::ok(QJsonArray{}));
    for (const auto& call : server.calls("pr_marks").mid(qsizetype(before)))
        server.reply(call, Answer::ok(QJsonArray{}));
    settle();
    const auto answered = server.calls("pr_marks").size();
    for (int i = 0; i < int(FollowUps::perServer); ++i)
        server.push("session_changed", item(QString("k%1").arg(i), "completed", "2026-01-01T10:00:00Z",
                                            QString("/work/q%1").arg(i)));
    settle();
    EXPECT_EQ(server.calls("pr_marks").size(), answered + FollowUps::perServer);
}

TEST_F(StoreReliability, DestroyingTheStoreWithOperationsInFlightEndsThemQuietly) {
    startConnected();
    server.on("get_session_by_id", Answer::hold());
    server.on("merge_pr", Answer::hold());
    server.on("list_session_index_items", Answer::hold());
    spawn([this]() -> QCoro::Task<> { co_await store->load(key("s")); });
    spawn([this]() -> QCoro::Task<> { co_await store->send(key("s"), "x", {}); });
    spawn([this]() -> QCoro::Task<> { co_await store->mergeTask(homeId, "t", "/w", 1, "b", "merge"); });
    server.push("session_status", QJsonObject{{"sessionId", "unknown"}, {"status", "completed"}});
    ASSERT_TRUE(until([&] {
        return server.calls("get_session_by_id").size() == 2 && server.calls("merge_pr").size() == 1 &&
               server.calls("list_session_index_items").size() == 2;
    }));
    store.reset();
    // The held calls fail as their links stop; the operations resume and end without touching the store.
    drainEvents();
    clock.advance(120s);
    drainEvents();
    ASSERT_TRUE(until([&] { return server.openLinks() == 0; }));
}

}  // namespace
}  // namespace island
