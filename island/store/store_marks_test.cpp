/*
 * Exercises loading, throttling, polling and lookup of pull-request marks against a scripted
 * server and a clock moved by hand. Each test scripts its replies before connecting, because
 * connecting already triggers the first load and starts the project's waiting time. Later steps
 * advance the clock and count `pr_marks` calls, so a skipped load shows up as an unchanged count.
 */
#include "island/store/store_fixture.h"

using namespace std::chrono_literals;
using namespace island::testing_store;

namespace island {
namespace {

using StoreMarks = StoreTest;

TEST_F(StoreMarks, LoadsVisibleProjectsPicksOneMarkPerBranchAndLooksSessionsUp) {
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{
                  with(item("a", "completed", "2026-01-01T10:00:00Z", "/one"), "branch", "feature"),
                  with(item("h", "completed", "2026-01-01T10:00:00Z", "/hidden"), "hidden", true),
                  with(item("w", "completed", "2026-01-01T10:00:00Z", "/one"), "worktreeName", "x")}));
    // Three marks compete for "feature", and number 3 is expected to win over the merged 1 and the
    // other open one, 2. Number 4 can be found only through the worktree name "x", which gives the
    // branch "worktree-x".
    server.on("pr_marks", Answer::ok(QJsonArray{
                              mark("feature", "MERGED", false, 1), mark("feature", "OPEN", true, 2),
                              mark("feature", "OPEN", false, 3), mark("worktree-x", "CLOSED", false, 4)}));
    startConnected();
    ASSERT_EQ(server.calls("pr_marks").size(), 1);  // "/hidden" has only a hidden session
    EXPECT_EQ(server.calls("pr_marks")[0].args, (QJsonObject{{"cwd", "/one"}}));

    const auto& project = store->marks().at(ProjectKey{homeId, "/one"});
    EXPECT_EQ(project.at("feature").number, 3);
    EXPECT_EQ(store->prMark(key("a"), store->items().at(key("a")))->number, 3);
    EXPECT_EQ(store->prMark(key("w"), store->items().at(key("w")))->number, 4);
    EXPECT_EQ(store->prMark(key("h"), store->items().at(key("h"))), std::nullopt);
}

TEST_F(StoreMarks, UnforcedLoadsWaitTwoMinutesPerProject) {
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{item("a", "completed", "2026-01-01T10:00:00Z", "/one")}));
    startConnected();
    ASSERT_EQ(server.calls("pr_marks").size(), 1);

    // Creating a session sets off an unforced load; the new one shares "/one", so it meets the
    // same time limit as the first load.
    auto createdIn = [&](const char* id) {
        SessionItem fresh;
        fresh.sessionId = id;
        fresh.projectPath = "/one";
        store->created(homeId, fresh);
        settle();
    };
    // 119 s is below the limit, so the load is skipped; one more second makes 120 s, which no
    // longer is.
    clock.advance(119s);
    createdIn("b");
    EXPECT_EQ(server.calls("pr_marks").size(), 1);
    clock.advance(1s);
    createdIn("c");
    EXPECT_EQ(server.calls("pr_marks").size(), 2);
}

TEST_F(StoreMarks, PollingRefreshesOpenProjectsEveryThirtySecondsWhileConnected) {
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{item("a", "completed", "2026-01-01T10:00:00Z", "/open"),
                                    item("b", "completed", "2026-01-01T10:00:00Z", "/merged")}));
    // Both projects have a mark, but only "/open" has one in the state that polling looks for.
    server.on("pr_marks", [](const ScriptedServer::Call& call) {
        return Answer::ok(QJsonArray{mark("main", call.args.value("cwd") == "/open" ? "OPEN" : "MERGED")});
    });
    startConnected();
    const auto first = server.calls("pr_marks").size();
    ASSERT_EQ(first, 2);

    // At 29 s nothing is stale. At 30 s both projects are, yet only "/open" is asked, which adds
    // one call.
    clock.advance(29s);
    finish(store->pollMarks());
    EXPECT_EQ(server.calls("pr_marks").size(), first);
    clock.advance(1s);
    finish(store->pollMarks());
    ASSERT_EQ(server.calls("pr_marks").size(), first + 1);
    EXPECT_EQ(server.calls("pr_marks").last().args.value("cwd"), "/open");

    // A link that is down is not polled.
    server.staySilent();
    server.dropConnections();
    ASSERT_TRUE(until([&] { return !isUp(homeId); }));
    // Long enough to make "/open" stale again, so only the lost connection can hold the poll back.
    clock.advance(60s);
    finish(store->pollMarks());
    EXPECT_EQ(server.calls("pr_marks").size(), first + 1);
}

TEST_F(StoreMarks, FailedOrNullRepliesKeepOldMarksAndAForcedLoadSkipsOneInFlight) {
    // Starts in progress so that the completed status delivered at the end is a real change.
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{item("a", "in_progress", "2026-01-01T10:00:00Z", "/one")}));
    server.on("pr_marks", Answer::ok(QJsonArray{mark("main")}));
    startConnected();

    server.on("pr_marks", Answer::null());
    // Makes the project due, so the null reply arrives as the second call.
    clock.advance(30s);
    finish(store->pollMarks());
    EXPECT_EQ(store->marks().at(ProjectKey{homeId, "/one"}).size(), 1u);
    // A null reply is no reading: the project is still due 30 s after the last real one, so the next poll
    // asks again at once.
    clock.advance(1s);
    finish(store->pollMarks());
    EXPECT_EQ(server.calls("pr_marks").size(), 3);

    server.on("pr_marks", Answer::hold());
    // Spawned rather than finished, because the held reply keeps this poll suspended. The clock
    // need not move: the last real reading is 31 s old, so the project is still due.
    spawn([this]() -> QCoro::Task<> { co_await store->pollMarks(); });
    // Once the fourth call is seen, the project is already marked as in flight, which the next
    // step depends on.
    ASSERT_TRUE(until([&] { return server.calls("pr_marks").size() == 4; }));
    // The turn ends while that call is in flight: the forced refresh skips the project.
    deliver("session_status", QJsonObject{{"sessionId", "a"}, {"status", "completed"}});
    settle();
    EXPECT_EQ(server.calls("pr_marks").size(), 4);
}

}  // namespace
}  // namespace island
