// The done pill (finished sessions, their notes and waiting tasks, its 6 s life) and the boat pills.
#include "island/composer/composer_fixture.h"

using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace island {
namespace {

using testing_store::event;
using testing_store::permission;

WaitingTask task(const std::string& id, bool withPr = true, const std::string& path = "/work/app") {
    WaitingTask t{id, "Task " + id, path, "2026-01-01T10:00:00Z", std::nullopt, true, std::nullopt};
    if (withPr) {
        PrMark mark;
        mark.number = 7;
        mark.headRefName = "feature-" + id;
        mark.state = "OPEN";
        t.pr = mark;
    }
    return t;
}

QJsonObject alert(const QString& server, std::optional<QString> stopsAt) {
    QJsonObject a{{"server", server}, {"name", "Boat " + server}};
    if (stopsAt) a.insert("stopsAt", *stopsAt);
    return a;
}

class ComposerDone : public ComposerTest {
  protected:
    int pills = 0;

    void SetUp() override {
        ComposerTest::SetUp();
        start(QJsonArray{session("a", 1min), session("b", 2min), session("c", 3min)});
        composer->pillChanged = [this] { ++pills; };
    }

    void after(Duration time) {
        clock.advance(time);
        settle();
    }
};

TEST_F(ComposerDone, ThePillRisesWithASoundAndCollapsesSixSecondsLater) {
    composer->finished("a", "first note", std::vector<WaitingTask>{task("t1")});
    EXPECT_THAT(composer->donePart().done(), ElementsAre(key("a")));
    EXPECT_THAT(sounds.played, ElementsAre(Cue::done));
    EXPECT_TRUE(composer->asksPart().glowing());
    EXPECT_TRUE(composer->donePillUp());

    // A second note moves the session to the front; a note without text keeps the first one.
    after(3s);
    composer->finished("b", std::nullopt, std::nullopt);
    composer->finished("a", std::nullopt, std::nullopt);
    EXPECT_THAT(composer->donePart().done(), ElementsAre(key("a"), key("b")));
    EXPECT_EQ(composer->donePart().notes().at(key("a")), "first note");
    EXPECT_EQ(composer->donePart().waiting().at(key("a")).size(), 1u);

    after(5999ms);  // the clock started again with the last note
    EXPECT_EQ(composer->donePart().done().size(), 2u);
    after(1ms);
    EXPECT_TRUE(composer->donePart().done().empty());
    EXPECT_TRUE(composer->donePart().notes().empty());
    EXPECT_TRUE(composer->donePart().waiting().empty());
    EXPECT_FALSE(composer->donePillUp());
}

TEST_F(ComposerDone, HoveringHoldsThePillUntilSixSecondsAfterThePointerLeaves) {
    composer->finished("a", "note", std::nullopt);
    after(5s);
    composer->setDoneHovered(true);
    after(15s);
    EXPECT_EQ(composer->donePart().done().size(), 1u);
    composer->setDoneHovered(false);
    after(5999ms);
    EXPECT_EQ(composer->donePart().done().size(), 1u);
    after(1ms);
    EXPECT_TRUE(composer->donePart().done().empty());
}

TEST_F(ComposerDone, ASessionFinishingWhileTheIslandIsShownRisesWhenItHides) {
    composer->setShown(true);
    composer->finished("a", "note", std::nullopt);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_FALSE(composer->donePillUp());
    after(10s);
    EXPECT_EQ(composer->donePart().done().size(), 1u);  // no collapse while shown

    composer->setShown(false);
    EXPECT_THAT(sounds.played, ElementsAre(Cue::done));
    EXPECT_TRUE(composer->asksPart().glowing());
    EXPECT_TRUE(composer->donePillUp());
    after(6s);
    EXPECT_TRUE(composer->donePart().done().empty());
}

TEST_F(ComposerDone, AsksKeepThePillDownAndUpUntilTheyAreGone) {
    deliver("agent_event", event("e1", "c", permission("r1")));
    composer->finished("a", "note", std::nullopt);
    EXPECT_FALSE(composer->donePillUp());  // the attention pill goes first
    EXPECT_TRUE(composer->hasPill());
    after(20s);
    EXPECT_EQ(composer->donePart().done().size(), 1u);

    deliver("agent_event", event("x", "c", QJsonObject{{"type", "permission_decided"}, {"requestId", "r1"}}));
    EXPECT_TRUE(composer->donePillUp());
    after(5999ms);
    EXPECT_EQ(composer->donePart().done().size(), 1u);
    after(1ms);
    EXPECT_TRUE(composer->donePart().done().empty());
}

TEST_F(ComposerDone, ANoteForASessionNotYetListedIsLookedForAboutTenSeconds) {
    composer->finished("later", "note", std::nullopt);
    composer->finished("never", "note", std::nullopt);
    EXPECT_TRUE(composer->donePart().done().empty());
    after(2500ms);
    deliver("session_created", testing_store::item("later", "completed", QString::fromStdString(when(0s))));
    EXPECT_TRUE(store->items().contains(key("later")));
    after(500ms);
    EXPECT_THAT(composer->donePart().done(), ElementsAre(key("later")));
    after(20s);
    deliver("session_created", testing_store::item("never", "completed", QString::fromStdString(when(0s))));
    after(1s);
    EXPECT_FALSE(
        std::count(composer->donePart().done().begin(), composer->donePart().done().end(), key("never")));
}

TEST_F(ComposerDone, AnOlderSearchNeverBringsBackASessionTheUserAlreadyDealtWith) {
    // The first note for "late" waits for the index; a second note finds it, the user opens it, and the first
    // search must not list it again when it finally sees the session.
    server.on("show_session", Answer::null());
    composer->finished("late", "old note", std::nullopt);
    after(1s);
    deliver("session_created", testing_store::item("late", "completed", QString::fromStdString(when(0s))));
    composer->finished("late", "new note", std::nullopt);
    EXPECT_EQ(composer->donePart().notes().at(key("late")), "new note");
    composer->openDoneInApp(key("late"));
    EXPECT_TRUE(composer->donePart().done().empty());
    sounds.played.clear();
    after(11s);
    EXPECT_TRUE(composer->donePart().done().empty());
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(ComposerDone, MergingAWaitingTaskTakesItOffThePill) {
    server.on("merge_pr", Answer::ok(true));
    composer->finished("a", "note",
                       std::vector<WaitingTask>{task("b"), task("gone", true, "vorn://m-1/srv/x")});
    composer->finished("c", "note", std::vector<WaitingTask>{task("nopr", false)});

    // A task the index lists works in its session's folder; an unknown one in its own path, off its machine.
    EXPECT_EQ(*finish(composer->mergeWaiting(key("a"), task("b"), "squash")), std::optional<std::string>());
    EXPECT_EQ(composer->donePart().waiting().at(key("a")).size(), 1u);
    EXPECT_EQ(*finish(composer->mergeWaiting(key("a"), task("gone", true, "vorn://m-1/srv/x"), "merge")),
              std::optional<std::string>());
    const auto merges = server.calls("merge_pr");
    ASSERT_EQ(merges.size(), 2);
    EXPECT_EQ(merges[0].args["cwd"], "/work/app");
    EXPECT_EQ(merges[1].args["cwd"], "/srv/x");
    EXPECT_EQ(merges[1].args["method"], "merge");
    EXPECT_THAT(composer->donePart().done(), ElementsAre(key("c")));  // its last task merged

    // No pull request: nothing to do. A refusal: the Store's text, the task stays.
    EXPECT_EQ(*finish(composer->mergeWaiting(key("c"), task("nopr", false), "squash")),
              std::optional<std::string>());
    server.on("merge_pr", Answer::err("checks are failing"));
    EXPECT_EQ(*finish(composer->mergeWaiting(key("c"), task("nopr"), "squash")),
              std::optional<std::string>("checks are failing"));
    EXPECT_EQ(composer->donePart().waiting().at(key("c")).size(), 1u);
    EXPECT_EQ(composer->taskKey(key("c"), "elsewhere"), (SessionKey{homeId, "elsewhere"}));
}

// Two merges in flight answer each with its own failure, a task merges once at a time, and the answer
// outlives the card that asked: it is the Composer's, not the card's.
TEST_F(ComposerDone, EachMergeKeepsItsOwnStateAndFailure) {
    server.on("merge_pr", Answer::hold());
    composer->finished("a", "note", std::vector<WaitingTask>{task("b"), task("c")});
    auto first = std::make_shared<std::optional<std::optional<std::string>>>();
    auto second = std::make_shared<std::optional<std::optional<std::string>>>();
    spawn([this, first]() -> QCoro::Task<> {
        *first = co_await composer->mergeWaiting(key("a"), task("b"), "squash");
    });
    spawn([this, second]() -> QCoro::Task<> {
        *second = co_await composer->mergeWaiting(key("a"), task("c"), "rebase");
    });
    settle();
    EXPECT_TRUE(composer->donePart().merging("b"));
    EXPECT_TRUE(composer->donePart().merging("c"));

    // A second press on a running merge sends nothing.
    begin(composer->mergeWaiting(key("a"), task("b"), "merge"));
    const auto calls = server.calls("merge_pr");
    ASSERT_EQ(calls.size(), 2);

    // Answered in the other order, each failure reaches its own task.
    const auto of = [&](const char* id) { return calls[0].args["settle"] == id ? calls[0] : calls[1]; };
    server.reply(of("c"), Answer::err("c has conflicts"));
    server.reply(of("b"), Answer::err("b is behind"));
    settle();
    EXPECT_EQ(*first, std::optional<std::string>("b is behind"));
    EXPECT_EQ(*second, std::optional<std::string>("c has conflicts"));
    EXPECT_FALSE(composer->donePart().merging("b"));
    EXPECT_EQ(composer->donePart().mergeError("b"), "b is behind");
    EXPECT_EQ(composer->donePart().mergeError("c"), "c has conflicts");

    // Hovering on and off does not clear it; the next merge of the task does, and its success takes the task
    // away; the other task keeps its failure.
    composer->setDoneHovered(true);
    composer->setDoneHovered(false);
    EXPECT_EQ(composer->donePart().mergeError("b"), "b is behind");
    server.on("merge_pr", Answer::hold());
    begin(composer->mergeWaiting(key("a"), task("b"), "squash"));
    EXPECT_EQ(composer->donePart().mergeError("b"), std::nullopt);
    server.reply(server.calls("merge_pr").last(), Answer::ok(true));
    settle();
    EXPECT_EQ(composer->donePart().waiting().at(key("a")).size(), 1u);
    EXPECT_EQ(composer->donePart().mergeError("c"), "c has conflicts");

    // Once the pill lets the task go, so does its failure.
    composer->setDone({});
    EXPECT_EQ(composer->donePart().mergeError("c"), std::nullopt);
}

TEST_F(ComposerDone, ARunningMergeHoldsThePillUpAndItsAnswerStaysAFullPeriod) {
    server.on("merge_pr", Answer::hold());
    composer->finished("a", "note", std::vector<WaitingTask>{task("b")});
    after(2s);
    begin(composer->mergeWaiting(key("a"), task("b"), "squash"));
    after(30s);
    EXPECT_THAT(composer->donePart().done(), ElementsAre(key("a")));  // the clock ran out while the merge ran

    server.reply(server.calls("merge_pr").last(), Answer::err("checks are failing"));
    settle();
    EXPECT_EQ(composer->donePart().mergeError("b"), "checks are failing");
    after(5999ms);
    EXPECT_THAT(composer->donePart().done(), ElementsAre(key("a")));
    after(1ms);
    EXPECT_TRUE(composer->donePart().done().empty());
    EXPECT_EQ(composer->donePart().mergeError("b"), std::nullopt);
}

class ComposerBoats : public ComposerTest {
  protected:
    int pills = 0;

    void SetUp() override {
        ComposerTest::SetUp();
        start();
        composer->pillChanged = [this] { ++pills; };
    }

    void alerts(const QJsonArray& list) { deliver("boat_alerts", QJsonObject{{"alerts", list}}); }
    std::optional<std::string> shownServer() const {
        for (const auto& a : store->boatAlerts()) {
            if (std::none_of(composer->boatsPart().dismissedBoats().begin(),
                             composer->boatsPart().dismissedBoats().end(),
                             [&](const BoatAlert& d) { return sameAlert(d, a); }))
                return a.server;
        }
        return std::nullopt;
    }
};

TEST_F(ComposerBoats, ABoatIsAnnouncedOncePerAppearanceWhileTheIslandIsHidden) {
    struct Step {
        QJsonArray alerts;
        bool shown;
        int sounds;  // in all, so far
    };
    const std::vector<Step> steps{
        {{alert("m1", "2026-12-16T18:00:00Z")}, false, 1},
        {{alert("m1", "2026-12-16T18:00:00Z")}, false, 1},  // the same list again
        {{alert("m1", "2026-12-16T19:00:00Z")}, false, 1},  // a new time, the same boat
        {{}, false, 1},
        {{alert("m1", "2026-12-16T19:00:00Z")}, false, 2},  // back again
        {{alert("m1", "2026-12-16T19:00:00Z"), alert("m2", std::nullopt)},
         true,
         2},  // shown: recorded silently
        {{alert("m2", std::nullopt)}, false, 2},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        composer->setShown(steps[i].shown);
        pills = 0;
        alerts(steps[i].alerts);
        EXPECT_EQ(int(sounds.played.size()), steps[i].sounds) << i;
        EXPECT_EQ(pills, 1) << i;
    }
}

TEST_F(ComposerBoats, DismissalsLastWhileTheStopTimeIsTheSameInstant) {
    composer->finished("x", std::nullopt, std::nullopt);  // not listed: no done pill to compare with
    alerts({alert("m1", "2026-12-16T18:00:00Z"), alert("m2", "2026-12-16T18:30:00Z")});
    EXPECT_EQ(shownServer(), "m1");
    composer->dismissBoat(store->boatAlerts()[0]);
    EXPECT_EQ(shownServer(), "m2");

    // The same time written another way is the same warning; a moved time is a new one.
    alerts({alert("m1", "2026-12-16T19:00:00.000+01:00"), alert("m2", "2026-12-16T18:30:00Z")});
    EXPECT_EQ(shownServer(), "m2");
    alerts({alert("m1", "2026-12-16T18:05:00Z"), alert("m2", "2026-12-16T18:30:00Z")});
    EXPECT_EQ(shownServer(), "m1");
    EXPECT_TRUE(composer->boatsPart().dismissedBoats().empty());
}

// The pill that asked may be replaced (an ask comes in) and come back while the request runs: the state
// is the Composer's, per boat.
TEST_F(ComposerBoats, AnExtensionOnItsWayIsKeptPerBoatAndNotSentTwice) {
    alerts({alert("m1", "2026-12-16T18:00:00Z"), alert("m2", "2026-12-16T18:30:00Z")});
    const BoatAlert first = store->boatAlerts()[0];
    const BoatAlert second = store->boatAlerts()[1];
    server.on("extend_boat", Answer::hold());
    begin(composer->extendBoat(first, 120));
    EXPECT_TRUE(composer->boatsPart().extending("m1"));
    EXPECT_FALSE(composer->boatsPart().extending("m2"));
    begin(composer->extendBoat(first, 60));
    EXPECT_EQ(server.calls("extend_boat").size(), 1);
    begin(composer->extendBoat(second, 30));
    EXPECT_EQ(server.calls("extend_boat").size(), 2);

    server.reply(server.calls("extend_boat")[0], Answer::ok(QJsonObject{}));
    server.reply(server.calls("extend_boat")[1], Answer::err("no"));
    settle();
    EXPECT_FALSE(composer->boatsPart().extending("m1"));
    EXPECT_FALSE(composer->boatsPart().extending("m2"));
    begin(composer->extendBoat(first, 60));
    EXPECT_EQ(server.calls("extend_boat").size(), 3);
}

TEST_F(ComposerBoats, DismissingTheOnlyBoatLetsTheDonePillUp) {
    start(QJsonArray{session("a", 1min)});
    alerts({alert("m1", std::nullopt)});
    composer->finished("a", "note", std::nullopt);
    EXPECT_FALSE(composer->donePillUp());
    EXPECT_TRUE(composer->hasPill());
    composer->dismissBoat(store->boatAlerts()[0]);
    EXPECT_TRUE(composer->donePillUp());
}

TEST_F(ComposerBoats, AFailedExtensionShowsOnItsOwnBoatUntilItIsResolved) {
    alerts({alert("m1", "2026-12-16T18:00:00Z"), alert("m2", "2026-12-16T18:30:00Z")});
    const BoatAlert first = store->boatAlerts()[0];
    const BoatAlert second = store->boatAlerts()[1];

    server.on("extend_boat", Answer::err("the boat is sinking"));
    ASSERT_TRUE(finish(composer->extendBoat(first, 120)));
    EXPECT_EQ(server.calls("extend_boat").last().args, (QJsonObject{{"id", "m1"}, {"minutes", 120}}));
    EXPECT_EQ(composer->boatRefused(), "the boat is sinking");

    // Dismissing its boat takes the refusal along; another boat never shows it.
    ASSERT_TRUE(finish(composer->extendBoat(first, 30)));
    composer->dismissBoat(second);
    EXPECT_EQ(composer->boatRefused(), "the boat is sinking");
    composer->dismissBoat(first);
    EXPECT_EQ(composer->boatRefused(), std::nullopt);

    // A moved time keeps it; the boat leaving clears it; a success clears it.
    alerts({alert("m1", "2026-12-16T18:00:00Z")});
    ASSERT_TRUE(finish(composer->extendBoat(first, 30)));
    alerts({alert("m1", "2026-12-16T20:00:00Z")});
    EXPECT_EQ(composer->boatRefused(), "the boat is sinking");
    alerts({});
    EXPECT_EQ(composer->boatRefused(), std::nullopt);
    alerts({alert("m1", "2026-12-16T20:00:00Z")});
    ASSERT_TRUE(finish(composer->extendBoat(first, 30)));
    server.on("extend_boat", Answer::ok(QJsonObject{}));
    ASSERT_TRUE(finish(composer->extendBoat(second, 30)));
    EXPECT_EQ(composer->boatRefused(), std::nullopt);

    // Without a link to the local server.
    server.dropConnections();
    server.staySilent();
    settle();
    ASSERT_TRUE(finish(composer->extendBoat(first, 30)));
    EXPECT_EQ(composer->boatRefused(), "Not connected");
}

}  // namespace
}  // namespace island
