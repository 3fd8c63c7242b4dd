/*
 * Checks the choice of pill on its own, then the whole panel drawn over a composer and a store.
 * The fixture starts two sessions; a test delivers events or finishes sessions, calls show() to
 * mount the view, steps the clock, and looks for texts in the tree. Clicks go through a pointer
 * aimed at the centre of a found text. Server answers are held back where a test needs to see a
 * call in progress.
 */
#include "island/views/pills/pills_view.h"

#include <gtest/gtest.h>

#include "island/composer/composer_fixture.h"
#include "island/ui/inspect.h"
#include "island/ui/pointer.h"
#include "island/ui/tree.h"
#include "island/views/composer_environment.h"
#include "island/views/pills/pill_shell.h"
#include "island/views/store_environment.h"

namespace island::views {
namespace {

using namespace std::chrono_literals;
using testing_store::event;
using testing_store::permission;

TEST(PillsView, PrecedenceIsAttentionThenABoatThenDone) {
    struct Case {
        bool shown, attention, boat, done;
        PillKind pill;
    };
    // The row with every flag set and shown true expects none, which pins down that a shown island
    // beats even an ask.
    const Case cases[] = {
        {false, true, true, true, PillKind::attention}, {false, false, true, true, PillKind::boat},
        {false, false, false, true, PillKind::done},    {false, false, false, false, PillKind::none},
        {true, true, true, true, PillKind::none},       {false, true, false, false, PillKind::attention},
        {false, false, true, false, PillKind::boat},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whichPill(c.shown, c.attention, c.boat, c.done), c.pill)
            << c.shown << c.attention << c.boat << c.done;
    }
}

class PillsViewTest : public ComposerTest {
  protected:
    ui::Tree tree;
    std::unique_ptr<ui::PointerInput> pointer;
    ui::DrawnArea::Value area;

    void SetUp() override {
        ComposerTest::SetUp();
        start(QJsonArray{session("a", 1min), session("b", 2min)});
    }
    // Has to run before anything touches `pointer` or looks into the tree. What the composer
    // already holds at this point is drawn in the first update.
    void show() {
        tree.setClock(clock);
        tree.setOnStateChange([] {});
        ui::Environment environment;
        // Both are needed, since PillsView draws an empty view when any one of its parts is
        // missing from the environment.
        putComposer(environment, *composer);
        putStore(environment, *store);
        tree.update(PillsView().onPreferenceChange<ui::DrawnArea>(
                        [this](const ui::DrawnArea::Value& value) { area = value; }),
                    {568, 680}, environment);
        pointer = std::make_unique<ui::PointerInput>(tree, clock);
        settleView();
    }
    void settleView() {
        // Drawing can queue work and finished work can ask for another drawing, so the two
        // alternate a few times instead of running once.
        for (int i = 0; i < 4; ++i) {
            island::settle();
            tree.refresh();
        }
    }
    // A frame at a time, as the panel draws each frame of an animation before the next is due.
    void after(Duration time) {
        while (time > Duration(0)) {
            // The last step is cut to what remains, so the clock ends exactly on time:
            // Duration(40) passes as 16, 16 and 8.
            const Duration step = std::min(time, Duration(16));
            clock.advance(step);
            settleView();
            time -= step;
        }
    }
    // Builds a new inspection for each question, so the answer is about the tree as it is now.
    bool has(const QString& text) { return ui::Inspection(tree).findText(text).has_value(); }
    void alerts(const QJsonArray& list) { deliver("boat_alerts", QJsonObject{{"alerts", list}}); }
};

// The pills observe the island, asks, done and boats parts: typing and adding rows in the island run none of
// their bodies (only the first key, which turns the island busy and so notifies the asks part, may).
TEST_F(PillsViewTest, TypingInTheIslandRunsNoneOfThePills) {
    composer->finished("a", "Ready for review", std::nullopt);
    show();
    after(1s);
    ASSERT_TRUE(has("Ready for review"));
    composer->setTyping("h");
    settleView();
    // Taken after the first key, whose body runs are allowed, so that only the later keys and the
    // added row count.
    const long before = tree.bodyRuns();
    for (const char* typed : {"he", "hel", "help"}) {
        composer->setTyping(typed);
        settleView();
    }
    composer->setRows({Row::typed("first")});
    settleView();
    EXPECT_EQ(tree.bodyRuns(), before);
    // The pill is still drawn, so the equal counts above do not come from an empty tree.
    EXPECT_TRUE(has("Ready for review"));
}

TEST_F(PillsViewTest, AsksThenABoatThenFinishedTasksTakeTheirTurns) {
    show();
    EXPECT_TRUE(area.empty()) << "no pill, nothing to click";
    // An ask that comes in covers what finished before it; what finishes while it waits stays.
    deliver("agent_event", event("e1", "b", permission("r1")));
    alerts({QJsonObject{{"server", "m1"}, {"name", "Builder"}}});
    composer->finished("a", "Ready for review", std::nullopt);
    settleView();
    after(1s);
    EXPECT_TRUE(has("1 task needs attention"));
    EXPECT_FALSE(has("Builder stops in"));
    EXPECT_FALSE(area.empty()) << "the pill's outline is reported";

    // The boat alert and the finished task were there all along behind the ask; removing the ask
    // uncovers the next in line.
    composer->dismissAsks(std::nullopt);
    after(1s);
    EXPECT_FALSE(has("1 task needs attention"));
    EXPECT_TRUE(has("Builder stops in"));

    ui::Inspection boat(tree);
    // Measured after the second that has passed, when the pill has finished coming in and its
    // button is at rest.
    const QPointF dismiss = boat.findText("Dismiss")->frame().center();
    pointer->move(dismiss);
    pointer->press(dismiss);
    pointer->release(dismiss);
    after(1s);
    // No new list of alerts was delivered: the boat pill goes because its alert is now among the
    // dismissed ones.
    EXPECT_TRUE(has("Ready for review"));
    EXPECT_TRUE(has("Task a")) << "the title from the index";

    // Opening the finished task empties the list and presents the island on it.
    ui::Inspection done(tree);
    const QPointF header = done.findText("Ready for review")->frame().center();
    pointer->move(header);
    pointer->press(header);
    pointer->release(header);
    settleView();
    // These three checks cover the done pill's open callback: the list is cleared, the island is
    // presented once, and the target is the clicked session.
    EXPECT_TRUE(composer->donePart().done().empty());
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(composer->targetsPart().target(), std::optional<Target>(Target::of(key("a"))));
}

TEST_F(PillsViewTest, TheShownIslandDrawsNoPill) {
    composer->finished("a", std::nullopt, std::nullopt);
    show();
    EXPECT_TRUE(has("Done"));
    composer->setShown(true);
    after(1s);
    EXPECT_FALSE(has("Done"));
    // An ask arriving while the island is shown must not bring a pill either.
    deliver("agent_event", event("e1", "b", permission("r1")));
    after(1s);
    EXPECT_FALSE(has("1 task needs attention"));
}

TEST_F(PillsViewTest, AMergeFailureOutlivesTheCardThatAskedForIt) {
    // The card offers merging only for a task that is ready and has a pull request, so the test
    // sets both.
    WaitingTask task{"a", "Fix it", "/work/app", "2026-01-01T10:00:00Z", std::nullopt, true, std::nullopt};
    PrMark mark;
    mark.number = 7;
    mark.headRefName = "fix";
    mark.state = "OPEN";
    task.pr = mark;
    // The reply is held until the test sends it, which keeps the merge running across the
    // pointer's leaving and return.
    server.on("merge_pr", Answer::hold());
    composer->finished("b", "note", std::vector<WaitingTask>{task});
    show();
    // Looks the text up anew each time, because the pill changes its layout as it opens. The text
    // must be present, as the result is dereferenced.
    const auto at = [this](const QString& text) {
        return ui::Inspection(tree).findText(text)->frame().center();
    };
    const auto click = [this](QPointF point) {
        pointer->move(point);
        pointer->press(point);
        pointer->release(point);
        settleView();
    };
    pointer->move(at("1 task waiting on you"));
    after(1s);
    // The first click only brings up the methods; the call is sent by the second.
    click(at("Merge"));
    click(at("Squash"));
    EXPECT_TRUE(has("Merging…"));

    // The pointer leaves: the pill collapses; back again, the merge still runs and Merge is not offered.
    pointer->leave();
    after(1s);
    EXPECT_FALSE(has("Merging…"));
    pointer->move(at("1 task waiting on you"));
    after(1s);
    EXPECT_TRUE(has("Merging…"));
    EXPECT_FALSE(has("Merge"));

    pointer->leave();
    // A long stretch without the pointer, so that the list still being there below can be put down
    // to the running merge.
    after(20s);
    server.reply(server.calls("merge_pr").last(), Answer::err("Checks are failing"));
    settleView();
    EXPECT_FALSE(composer->donePart().done().empty()) << "held up while the merge ran";
    pointer->move(at("1 task waiting on you"));
    after(1s);
    EXPECT_TRUE(has("Checks are failing"));
    // The failure ends the merging state, so the button is offered again beside the error.
    EXPECT_TRUE(has("Merge"));
    // Collapsing and reopening the pill did not send the merge a second time.
    EXPECT_EQ(server.calls("merge_pr").size(), 1);
}

TEST_F(PillsViewTest, ABoatPillThatComesBackWhileExtendingStillShowsIt) {
    server.on("extend_boat", Answer::hold());
    alerts({QJsonObject{{"server", "m1"}, {"name", "Builder"}}});
    show();
    const QPointF extend = ui::Inspection(tree).findText("Extend")->frame().center();
    pointer->move(extend);
    pointer->press(extend);
    pointer->release(extend);
    settleView();
    EXPECT_TRUE(has("Extending…"));

    // An ask takes the boat pill's place, then goes.
    deliver("agent_event", event("e1", "b", permission("r1")));
    after(1s);
    // The boat pill is out of the tree here, so what shows after its return has to come from the
    // boats part and not from the pill's own state.
    EXPECT_FALSE(has("Extending…"));
    composer->dismissAsks(std::nullopt);
    after(1s);
    EXPECT_TRUE(has("Extending…"));
    server.reply(server.calls("extend_boat").last(), Answer::ok(QJsonObject{}));
    settleView();
    EXPECT_TRUE(has("Extend"));
    EXPECT_EQ(server.calls("extend_boat").size(), 1);
}

}  // namespace
}  // namespace island::views
