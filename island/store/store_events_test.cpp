/*
 * Pushes server events into a connected Store and checks the tables it then exposes: asks, tasks,
 * queued messages, served ports, stalls, boat alerts, session items and transcripts. The tests
 * script the server's answers, connect with startConnected, and send most events through deliver,
 * which also lets the work they start run to its end. Tests that count index reads also hold
 * answers back or move the manual clock, since the number of reads depends on what is in flight
 * and how much virtual time has passed. Counters and notices add up from the start, so a test
 * clears them or takes a base count before the step it measures.
 */
#include "island/store/store_fixture.h"

using namespace std::chrono_literals;
using namespace island::testing_store;
using ::testing::ElementsAre;

namespace island {
namespace {

using StoreEvents = StoreTest;

// Gives the payload alone; event() puts the event id and the session id around it.
QJsonObject backgroundTasks(const QJsonArray& tasks) {
    return {{"type", "background_tasks_changed"}, {"tasks", tasks}};
}
// A list that is not empty stands for work still going on, which is what keeps the asks of a
// completed session in the turn-end test.
QJsonArray oneTask(const QString& id) {
    QJsonArray tasks;
    tasks.append(QJsonObject{{"taskId", id}, {"description", "work"}});
    return tasks;
}
// The text matters as much as the id: a user_message event takes entries out of the queue by their
// text.
QJsonObject queuedMessage(const QString& id, const QString& words) {
    return {{"id", id}, {"text", words}, {"attachmentPaths", QJsonArray{}}};
}

// A snapshot speaks for one server, and a part missing from it does not mean the same for each
// table. Missing stalls or ports clear what was held, while a missing queue or boat part leaves it
// alone.
TEST_F(StoreEvents, LiveStateReplacesThisServersLiveTables) {
    server.on("list_session_index_items", Answer::ok(QJsonArray{item("a"), item("b")}));
    startConnected();
    // Goes to "b", for which the snapshot carries no ask, so the test sees a removal and not just
    // an overwrite.
    deliver("agent_event", event("e0", "b", permission("old")));
    deliver("queue_changed",
            QJsonObject{{"sessionId", "a"}, {"queued", QJsonArray{queuedMessage("q1", "later")}}});
    deliver("session_serving", QJsonObject{{"sessionId", "a"}, {"ports", QJsonArray{3000}}});
    ASSERT_TRUE(store->asks().contains(key("b")));
    // The ask above has already run the callback, so counting starts again for the snapshot alone.
    asksCalls = 0;

    // Two entries are there to be passed over: t2 carries text instead of a task list, and "junk"
    // is not an object. The valid entries beside them must still be taken in.
    QJsonObject state{
        {"asks", QJsonArray{event("e1", "a", permission("r1")), event("e2", "a", permission("r2"))}},
        {"tasks",
         QJsonArray{event("t1", "a", backgroundTasks(oneTask("x"))), event("t2", "b", said("not tasks"))}},
        {"boat", QJsonArray{QJsonObject{{"server", "m1"}, {"name", "Boat"}}}},
        {"stalls", QJsonArray{QJsonObject{{"botId", "bot1"}, {"chatId", "c"}, {"rows", QJsonArray{}}},
                              QJsonValue("junk")}},
    };
    deliver("live_state", state);

    // The asks of "b" went, "a" holds both events in order; one call per removal plus one per append.
    EXPECT_FALSE(store->asks().contains(key("b")));
    ASSERT_EQ(store->asks().at(key("a")).size(), 2u);
    EXPECT_EQ(store->asks().at(key("a"))[1].id, "e2");
    EXPECT_EQ(asksCalls, 3);
    EXPECT_EQ(store->tasks().at(key("a")).size(), 1u);
    EXPECT_FALSE(store->tasks().contains(key("b")));
    EXPECT_EQ(store->boatAlerts().size(), 1u);
    // No "queued": the queue stays. No "serving": every served port of this server goes.
    EXPECT_TRUE(store->queued().contains(key("a")));
    EXPECT_TRUE(store->serving().empty());
    EXPECT_EQ(store->stallCards().at(homeId).size(), 1u);

    // An empty list differs from a missing one: "queued" is now present and empty, which clears
    // the queue that the first snapshot left standing.
    deliver("live_state",
            QJsonObject{{"asks", QJsonArray{}}, {"tasks", QJsonArray{}}, {"queued", QJsonArray{}}});
    EXPECT_TRUE(store->queued().empty());
    EXPECT_FALSE(store->stallCards().contains(homeId));
    EXPECT_EQ(store->boatAlerts().size(), 1u);  // no "boat": unchanged
}

// Both events carry a session's whole list, not a change to it. The checks use contains because
// the key itself must go; an entry holding an empty list would fail them.
TEST_F(StoreEvents, QueueAndServingStoreListsAndRemoveEmptyOnes) {
    startConnected();
    deliver("queue_changed",
            QJsonObject{{"sessionId", "a"}, {"queued", QJsonArray{queuedMessage("q1", "hi")}}});
    EXPECT_EQ(store->queued().at(key("a")).size(), 1u);
    deliver("queue_changed", QJsonObject{{"sessionId", "a"}, {"queued", QJsonArray{}}});
    EXPECT_FALSE(store->queued().contains(key("a")));

    deliver("session_serving", QJsonObject{{"sessionId", "a"}, {"ports", QJsonArray{8080, 8081}}});
    EXPECT_THAT(store->serving().at(key("a")), ElementsAre(8080, 8081));
    deliver("session_serving", QJsonObject{{"sessionId", "a"}, {"ports", QJsonArray{}}});
    EXPECT_FALSE(store->serving().contains(key("a")));
}

// Leaving in_progress refreshes the marks of the session's project, while a change between two
// other statuses does not. Asks are dropped in both cases, unless the session still has background
// tasks.
TEST_F(StoreEvents, TurnEndRefreshesMarksSetsStatusAndStrandsAsks) {
    server.on("list_session_index_items", Answer::ok(QJsonArray{item("a", "in_progress"), item("b")}));
    startConnected();
    deliver("agent_event", event("e1", "a", permission("r1")));
    // Connecting may already have asked for marks, so the test compares with this base and not
    // with zero.
    const auto marksBefore = server.calls("pr_marks").size();

    deliver("session_status",
            QJsonObject{{"sessionId", "a"}, {"status", "completed"}, {"modified", "2026-01-01T11:00:00Z"}});
    ASSERT_TRUE(until([&] { return server.calls("pr_marks").size() == marksBefore + 1; }));
    // The folder comes from the session's own item, here the default project of item().
    EXPECT_EQ(server.calls("pr_marks").last().args, (QJsonObject{{"cwd", "/work/app"}}));
    EXPECT_EQ(store->items().at(key("a")).status, "completed");
    EXPECT_EQ(store->items().at(key("a")).modified, "2026-01-01T11:00:00Z");
    EXPECT_FALSE(store->asks().contains(key("a")));  // no longer running: its asks are dropped

    // Between two other statuses: no refresh, but the strand test runs; no "modified" keeps the time.
    settle();
    // Counted again after settling, so that a refresh started by "a" is not taken for one started
    // by "b".
    const auto marksNow = server.calls("pr_marks").size();
    // "b" was listed with the default status completed, so the next event goes from completed to
    // failed without a running turn between them. The ask gives the strand test something to drop.
    deliver("agent_event", event("e2", "b", permission("r2")));
    deliver("session_status", QJsonObject{{"sessionId", "b"}, {"status", "failed"}});
    settle();
    EXPECT_EQ(server.calls("pr_marks").size(), marksNow);
    EXPECT_EQ(store->items().at(key("b")).status, "failed");
    EXPECT_EQ(store->items().at(key("b")).modified, "2026-01-01T10:00:00Z");
    EXPECT_FALSE(store->asks().contains(key("b")));

    // Running never strands, and background tasks keep asks of a finished turn.
    deliver("agent_event", event("e3", "b", permission("r3")));
    deliver("session_status", QJsonObject{{"sessionId", "b"}, {"status", "in_progress"}});
    EXPECT_TRUE(store->asks().contains(key("b")));
    // The task is announced while the session still runs, so it is already held when the status
    // turns to completed. That is the difference from "a" above, whose ask was dropped.
    deliver("agent_event", event("e4", "b", backgroundTasks(oneTask("t"))));
    deliver("session_status", QJsonObject{{"sessionId", "b"}, {"status", "completed"}});
    EXPECT_TRUE(store->asks().contains(key("b")));
    // The status heard is also kept apart from the item. hearStatus lays such an entry over a
    // listed item only if the entry has a time and is not older.
    EXPECT_EQ(store->indexPart().statuses().at(key("b")).status, "completed");
}

TEST_F(StoreEvents, UnknownSessionsRereadTheIndexOnceAndOnceMoreForThoseHeardDuringTheRead) {
    startConnected();
    // A held answer keeps the read in flight until the test replies, which leaves room for events
    // to arrive during it.
    server.on("list_session_index_items", Answer::hold());
    const auto reads = server.calls("list_session_index_items").size();
    // Pushed without settling in between, so both sessions are heard of in one burst. With
    // deliver, the first would start its read before the second arrived.
    server.push("session_status", QJsonObject{{"sessionId", "new1"}, {"status", "in_progress"}});
    server.push("agent_event", event("e1", "new2", said("hello")));
    settle();
    EXPECT_EQ(server.calls("list_session_index_items").size(), reads + 1);  // one read for the burst
    EXPECT_TRUE(store->indexPart().rereading(homeId));

    // Heard of while the read runs: the read may predate it, so one more read is queued, for all of them.
    deliver("agent_event", event("e2", "new3", said("hi")));
    deliver("agent_event", event("e3", "new4", said("hi")));
    EXPECT_EQ(server.calls("list_session_index_items").size(), reads + 1);
    // Lists new1 but not new2. Both were known before the read began, so new2 counts as looked
    // for, while new3 and new4 still wait for the next read. Finding new1 also keeps the wait at
    // two seconds, as a read that finds nothing sought would double it.
    server.reply(server.calls("list_session_index_items").last(),
                 Answer::ok(QJsonArray{item("new1", "in_progress", "2026-01-01T09:00:00Z")}));
    settle();
    EXPECT_TRUE(store->items().contains(key("new1")));
    EXPECT_TRUE(store->indexPart().rereading(homeId));
    // The next read waits two seconds from the end of the last.
    clock.advance(IndexPart::rereadGap - 1ms);
    settle();
    EXPECT_EQ(server.calls("list_session_index_items").size(), reads + 1);
    // Pins the end of the gap: at 1,999 ms nothing has started, at 2,000 ms the queued read does.
    clock.advance(1ms);
    settle();
    ASSERT_EQ(server.calls("list_session_index_items").size(), reads + 2);
    // new4 is left out on purpose. It was looked for by this read all the same, so nothing is left
    // to seek and rereading ends.
    server.reply(server.calls("list_session_index_items").last(),
                 Answer::ok(QJsonArray{item("new1"), item("new3")}));
    settle();
    EXPECT_TRUE(store->items().contains(key("new3")));
    EXPECT_FALSE(store->indexPart().rereading(homeId));

    // A session that a read did not list starts no read of its own again.
    deliver("agent_event", event("e4", "new2", said("again")));
    deliver("agent_event", event("e5", "new4", said("again")));
    EXPECT_EQ(server.calls("list_session_index_items").size(), reads + 2);
}

TEST_F(StoreEvents, UnknownSessionsRereadAtMostOnceEveryTwoSecondsHoweverFastTheyComeAndAnswer) {
    startConnected();
    // A server that answers at once and lists each new session only after it was announced.
    QJsonArray listed;
    // The answer is worked out at each call and sees `listed` by reference, so sessions appended
    // later show up in the next read.
    server.on("list_session_index_items", std::function<Answer(const ScriptedServer::Call&)>(
                                              [&](const auto&) { return Answer::ok(listed); }));
    const auto reads = server.calls("list_session_index_items").size();
    // Twenty new sessions a second for ten seconds.
    for (int i = 0; i < 200; ++i) {
        const QString id = QString("new%1").arg(i);
        // The session is in the list by the time its event arrives, so each read finds one it was
        // looking for and the wait stays at two seconds.
        listed.append(item(id));
        deliver("session_status", QJsonObject{{"sessionId", id}, {"status", "in_progress"}});
        clock.advance(50ms);
        settle();
    }
    const auto during = server.calls("list_session_index_items").size() - reads;
    // 200 steps of 50 ms make 10 s, which fits a read at 0 and then at about 2, 4, 6, 8 and 10 s.
    // The lower bound shows that a steady stream of new sessions does not keep putting the next
    // read off.
    EXPECT_GE(during, 4u);
    EXPECT_LE(during, 6u);  // one at the start, then one every two seconds
    // Sessions announced since the last read are still waiting; one full gap is enough for the
    // read that covers them.
    clock.advance(IndexPart::rereadGap);
    settle();
    // The last read looked for every session heard of while it waited.
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(store->items().contains(key(QString("new%1").arg(i).toStdString())));
    EXPECT_FALSE(store->indexPart().rereading(homeId));
}

TEST_F(StoreEvents, RereadsThatListNoneOfTheUnknownSessionsWaitLongerUntilOneListsOne) {
    startConnected();
    QJsonArray listed;
    server.on("list_session_index_items", std::function<Answer(const ScriptedServer::Call&)>(
                                              [&](const auto&) { return Answer::ok(listed); }));
    auto reads = [&] { return server.calls("list_session_index_items").size(); };
    // A new unknown session every 100 ms; answers how long until the next read started.
    int heard = 0;
    // Each round announces a fresh id, because a session already looked for does not ask for a
    // read again. The count is checked after settling and before the clock moves, so a read
    // started by the event itself gives 0 ms; otherwise the result is the sum of the 100 ms steps.
    // The two-minute limit ends the loop if no read comes.
    auto nextRead = [&] {
        const auto before = reads();
        Duration waited{};
        while (reads() == before && waited < 2min) {
            deliver("session_status",
                    QJsonObject{{"sessionId", QString("ghost%1").arg(heard++)}, {"status", "in_progress"}});
            settle();
            if (reads() != before) break;
            clock.advance(100ms);
            waited += 100ms;
        }
        return waited;
    };

    // This read finds none of the sessions it seeks, so the wait after it has already doubled from
    // 2 s to 4 s, where the list below begins.
    EXPECT_EQ(nextRead(), 0ms);  // the first unknown session is looked for at once
    // Each read that lists none of them doubles the wait, up to its bound.
    for (const Duration gap : {4s, 8s, 16s, 32s, 32s, 32s})
        EXPECT_EQ(nextRead(), std::chrono::duration_cast<Duration>(gap));

    // A read that lists one of them brings the wait back to two seconds.
    const int found = heard;  // the first heard of before the next read
    listed.append(item(QString("ghost%1").arg(found)));
    // Still the full 32 s, because the fruitless read before it set this wait. The read that ends
    // it lists the session, and that shows only in the wait after it.
    EXPECT_EQ(nextRead(), 32s);
    // nextRead can return as soon as the read has been asked for; its reply must be taken in
    // before the items are looked at.
    settle();
    EXPECT_TRUE(store->items().contains(key("ghost" + std::to_string(found))));
    EXPECT_EQ(nextRead(), 2s);
    // The found session stays in `listed` but is no longer unknown, so it does not count as a find
    // again and the wait grows from 2 s to 4 s and 8 s.
    EXPECT_EQ(nextRead(), 4s);
    EXPECT_EQ(nextRead(), 8s);

    // So does a new link: the next read comes two seconds after the last ended, not sixteen.
    const int links = server.links();
    server.dropConnections();
    Duration down{};
    // The test does not fix how long reconnecting takes: it moves time in small steps until the
    // server counts one more link, and gives up after a minute.
    while (server.links() == links && down < 1min) {
        clock.advance(100ms);
        settle();
        down += 100ms;
    }
    ASSERT_EQ(server.links(), links + 1);
    // At most 2 s and not exactly 2 s, since part of the gap may have passed before nextRead
    // starts to count.
    EXPECT_LE(nextRead(), 2s);
    EXPECT_EQ(nextRead(), 4s);
}

TEST_F(StoreEvents, CreatedChangedTitleAndDeleted) {
    // Gives the bot a known folder, so that a session created in /bots/one is taken for a bot
    // chat.
    server.on("list_bots",
              Answer::ok(QJsonArray{QJsonObject{{"id", "b1"}, {"name", "Bot"}, {"path", "/bots/one"}}}));
    startConnected();
    const auto botLoads = server.calls("list_bots").size();

    // A folder of its own lets the marks request for this session be told by its "cwd" from
    // requests for the default project.
    deliver("session_created", item("n1", "in_progress", "2026-01-01T10:00:00Z", "/work/other"));
    EXPECT_TRUE(store->items().contains(key("n1")));
    ASSERT_TRUE(
        until([&] { return server.calls("list_bots").size() == botLoads + 1; }));  // not a bot's folder
    ASSERT_TRUE(until([&] {
        // Emptiness is tested first, because last() needs a list that is not empty.
        return !server.calls("pr_marks").isEmpty() &&
               server.calls("pr_marks").last().args.value("cwd") == "/work/other";
    }));
    settle();

    deliver("session_created", item("n2", "in_progress", "2026-01-01T10:00:00Z", "/bots/one"));
    settle();
    EXPECT_EQ(server.calls("list_bots").size(), botLoads + 1);  // a bot chat does not reload the bots

    deliver("session_title", QJsonObject{{"sessionId", "n1"}, {"title", "Renamed"}});
    EXPECT_EQ(store->items().at(key("n1")).title, "Renamed");
    // A title alone does not make an item: an id that is not held stays out of the map.
    deliver("session_title", QJsonObject{{"sessionId", "ghost"}, {"title", "x"}});
    EXPECT_FALSE(store->items().contains(key("ghost")));

    deliver("agent_event", event("e1", "n1", permission("r1")));
    asksCalls = 0;
    deliver("session_deleted", QJsonObject{{"sessionId", "n1"}});
    EXPECT_FALSE(store->items().contains(key("n1")));
    EXPECT_FALSE(store->asks().contains(key("n1")));
    EXPECT_EQ(asksCalls, 1);
    // forget keeps the id of a deleted session, and store() turns away an item whose key is among
    // those ids, so a late event cannot bring the session back while its id is kept.
    deliver("session_changed", item("n1"));
    EXPECT_FALSE(store->items().contains(key("n1")));  // forgotten for good
}

TEST_F(StoreEvents, BoatAlertsComeFromTheHomeServerOnly) {
    startConnected();
    ScriptedServer other;
    // SetUp scripts the home server only, so this one needs an index answer of its own.
    other.on("list_session_index_items", Answer::ok(QJsonArray{}));
    const QUuid otherId = QUuid::createUuid();
    store->follow({{Server{otherId, "Studio", other.address(), true, std::nullopt}, other.address(), "t"}});
    ASSERT_TRUE(until([&] { return isUp(otherId); }));

    const QJsonObject alerts{{"alerts", QJsonArray{QJsonObject{{"server", "m"}, {"name", "Boat"}}}}};
    boatCalls = 0;
    deliver("boat_alerts", alerts, &other);
    // The snapshot is a second way in for alerts, so it is tried beside the event. From a server
    // that is not home, neither may fill the table or run the callback.
    deliver("live_state",
            QJsonObject{{"asks", QJsonArray{}}, {"tasks", QJsonArray{}}, {"boat", alerts["alerts"]}}, &other);
    EXPECT_TRUE(store->boatAlerts().empty());
    EXPECT_EQ(boatCalls, 0);

    deliver("boat_alerts", alerts);
    EXPECT_EQ(store->boatAlerts().size(), 1u);
    deliver("boat_alerts", alerts);  // equal: no notice, but the callback runs
    EXPECT_EQ(boatCalls, 2);
}

TEST_F(StoreEvents, AgentEventsKeepAsksQueueTasksAndTranscripts) {
    server.on("list_session_index_items", Answer::ok(QJsonArray{item("a", "in_progress")}));
    // The loaded page puts p1 at the head of the transcript; the events delivered below are
    // appended after it.
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{event("p1", "a", said("first"))})));
    startConnected();
    finish(store->load(key("a")));
    ASSERT_TRUE(store->transcripts().contains(key("a")));

    deliver("agent_event", event("e1", "a", permission("r1")));
    deliver("agent_event", event("e1b", "a", permission("r1")));  // same request: not doubled
    deliver("agent_event", event("e2", "a", permission("r2")));
    EXPECT_EQ(store->asks().at(key("a")).size(), 2u);
    // The decision names the request, not the event, so r1 goes and e2, which carries r2, stays.
    deliver("agent_event",
            event("e3", "a", QJsonObject{{"type", "permission_decided"}, {"requestId", "r1"}}));
    ASSERT_EQ(store->asks().at(key("a")).size(), 1u);
    EXPECT_EQ(store->asks().at(key("a"))[0].id, "e2");

    deliver("queue_changed",
            QJsonObject{{"sessionId", "a"},
                        {"queued", QJsonArray{queuedMessage("q1", "go"), queuedMessage("q2", "Go "),
                                              queuedMessage("q3", "go")}}});
    // Takes out both entries with the text "go", q1 and q3, and not just the first. q2 stays, as
    // "Go " differs in case and by a trailing space.
    deliver("agent_event", event("e4", "a", QJsonObject{{"type", "user_message"}, {"text", "go"}}));
    ASSERT_EQ(store->queued().at(key("a")).size(), 1u);
    EXPECT_EQ(store->queued().at(key("a"))[0].id, "q2");

    // The pick names the harness the session then switches to, so nothing is left unsent. Its
    // model need not match, as dropStalePick compares models only for bot chats.
    store->setUnsent(key("a"), AgentPick{"codex", "gpt"});
    deliver("agent_event", event("e5", "a", QJsonObject{{"type", "agent_switched"}, {"to", "codex"}}));
    EXPECT_EQ(store->items().at(key("a")).harness, "codex");
    EXPECT_FALSE(store->unsent().contains(key("a")));

    deliver("agent_event", event("e6", "a", QJsonObject{{"type", "delta"}}));  // transient
    deliver("agent_event", event("e7", "a", QJsonObject{{"type", "something_new"}}));
    // Same id with another payload: the id decides, and the event already held is kept.
    deliver("agent_event", event("e7", "a", said("repeat of e7")));
    std::vector<std::string> ids;
    for (const auto& held : store->transcripts().at(key("a")).events) ids.push_back(held.id.str());
    // e1b is in the transcript although it added no ask, and so is e7 with its unknown type; only
    // the transient e6 is left out.
    EXPECT_THAT(ids, ElementsAre("p1", "e1", "e1b", "e2", "e3", "e4", "e5", "e7"));
}

TEST_F(StoreEvents, CountersLinksAndPayloadsThatDoNotRead) {
    startConnected();
    // The payload carries nothing; each arrival counts, so two equal events raise the revision by
    // two.
    deliver("drafts_changed", QJsonValue::Null);
    deliver("drafts_changed", QJsonValue::Null);
    EXPECT_EQ(store->draftsRevision(), 2);
    deliver("host_changed", QJsonValue::Null);
    EXPECT_EQ(linkCalls, 2);  // once for the link coming up, once for the event
    deliver("clone_progress", QJsonObject{{"slug", "repo"}, {"line", "50%"}});
    EXPECT_EQ(store->cloneProgress().at(homeId).at("repo"), "50%");

    // Cleared so that only the events below could leave a notice. They fail in different ways: a
    // missing bot id, a missing session id, a string or an array in place of an object, and an
    // unknown name.
    notes.clear();
    deliver("bot_stalls_changed", QJsonObject{{"chatId", "no bot id"}});
    deliver("session_status", QJsonObject{{"status", "completed"}});
    deliver("queue_changed", QJsonValue("not an object"));
    deliver("agent_event", QJsonArray{1, 2});
    deliver("no_such_event", QJsonObject{});
    EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace island
