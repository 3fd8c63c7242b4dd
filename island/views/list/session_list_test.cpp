/*
 * Checks which rows the task list builds, and the list as a whole against a real Composer and
 * Store. The view tests fill the session index, mount the list in a `ui::Tree`, change something
 * through the composer, the server or the pointer, let the view settle, and then inspect the nodes
 * made. Settling comes before each inspection, since a state change refreshes nothing by itself
 * here.
 */
#include "island/views/list/session_list.h"

#include <gtest/gtest.h>

#include "island/composer/composer_fixture.h"
#include "island/ui/inspect.h"
#include "island/ui/pointer.h"
#include "island/ui/tree.h"
#include "island/views/composer_environment.h"
#include "island/views/store_environment.h"

using namespace std::chrono_literals;

namespace island::views {
namespace {

// A row takes 34 points. At offset 340 the area spans 340 to 514, touching rows 10 to 15; two
// spare on each side give [8, 18). Near the end the window is cut to the count, and a negative
// offset counts as 0.
TEST(RowWindow, TheRowsInTheAreaAndTwoBeyondEachEdge) {
    struct Case {
        int count;
        double offset;
        RowWindow window;
    };
    // 174 points show rows 0 to 5 (the sixth in part) at the top.
    const Case cases[] = {
        {0, 0, {0, 0}},
        {3, 0, {0, 3}},
        {1000, 0, {0, 8}},
        {1000, 340, {8, 18}},
        {1000, 33999, {997, 1000}},
        {1000, -40, {0, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowWindow(c.count, c.offset), c.window) << c.count << " " << c.offset;
}

class SessionListTest : public ComposerTest {
  protected:
    ui::Tree tree;
    // Empty until the component's body first runs, because the state can only come from a context.
    std::optional<ui::State<std::optional<Field>>> focus;

    void show() {
        tree.setClock(clock);
        // The callback does nothing, so the tree changes only when `settleView` refreshes it.
        tree.setOnStateChange([] {});
        composer->targetsPart().setListShown(true);
        ui::Environment environment;
        putComposer(environment, *composer);
        putStore(environment, *store);
        tree.update(ui::Component([this](ui::Context& context) {
                        const auto field = context.state(std::optional<Field>(Field::search));
                        focus = field;
                        return SessionList(field);
                    }),
                    {520, 240}, environment);
        settleView();
    }
    // Pending work and refreshes alternate, so that what one refresh sets off is run and shown by
    // a later one. The rounds are fixed at four rather than run until idle.
    void settleView() {
        for (int i = 0; i < 4; ++i) {
            island::settle();
            tree.refresh();
        }
    }
    ui::Inspection inspect() { return ui::Inspection(tree); }
    // Counts rows built, whether or not they are visible. It relies on titles starting with "Task
    // ", as `startWith` gives them.
    int rowsMade() {
        int made = 0;
        ui::Inspection shown = inspect();
        for (const auto& node : shown.nodes()) {
            if (node.kind() == ui::NodeKind::text && node.text().startsWith("Task ")) ++made;
        }
        return made;
    }
    // The times step by a minute with the index, so Task i stands at row i; the scrolling test
    // needs that order.
    void startWith(int count) {
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            QJsonObject entry = session(QString("s%1").arg(i), std::chrono::minutes(i + 1));
            entry["title"] = QString("Task %1").arg(i);
            list.append(entry);
        }
        start(list);
    }
};

TEST_F(SessionListTest, WithNoTasksTheSearchRowAndNoTasksShow) {
    start();
    show();
    EXPECT_TRUE(inspect().findText("No tasks"));
    EXPECT_TRUE(inspect().findSymbol("magnifyingglass"));
    EXPECT_TRUE(inspect().findText("↑↓ navigate  ⏎ select"));
}

// A thousand tasks make only the rows in view; the arrow keys move the target past the bottom and the
// list scrolls each new target into view.
TEST_F(SessionListTest, OnlyTheRowsInViewAreMadeAndTheTargetIsScrolledIntoView) {
    startWith(1000);
    composer->pick(Target::of({homeId, "s0"}));
    show();
    EXPECT_FALSE(inspect().findText("No tasks"));
    EXPECT_LE(rowsMade(), 10);
    EXPECT_TRUE(inspect().findText("Task 0"));
    const double listTop = inspect().findText("Task 0")->frame().top();
    for (int i = 0; i < 20; ++i) {
        composer->move(1);
        settleView();
    }
    ASSERT_EQ(composer->targetsPart().target(), Target::of({homeId, "s20"}));
    auto row = inspect().findText("Task 20");
    ASSERT_TRUE(row);
    EXPECT_LE(row->frame().bottom(), listTop + list::height) << "the target scrolled into view";
    EXPECT_GE(row->frame().top(), listTop);
    // Away from the ends, 174 points can touch seven rows, as at offset 33, and four spare ones
    // make 11.
    EXPECT_LE(rowsMade(), 12);
    EXPECT_FALSE(inspect().findText("Task 0")) << "rows scrolled far out are not made";
}

// The list observes the parts its rows show (the index, asks, pull-request marks, bots), not the whole
// Store: a transcript opening runs none of its bodies, a task the index learns of shows at once.
TEST_F(SessionListTest, ItRunsAgainForTheIndexButNotForATranscript) {
    startWith(3);
    server.on("get_session_by_id",
              ScriptedServer::Answer::ok(testing_store::page(QJsonArray{
                  testing_store::event("u1", "s1", QJsonObject{{"type", "user_message"}, {"text", "hi"}})})));
    show();
    // Taken once the view has settled, so the first build's body runs are not counted.
    const long before = tree.bodyRuns();
    ASSERT_TRUE(finish(store->load(key("s1"))));
    settleView();
    // Proves the transcript did arrive; otherwise an unchanged count would show nothing.
    ASSERT_TRUE(store->transcripts().contains(key("s1")));
    EXPECT_EQ(tree.bodyRuns(), before);

    QJsonObject created = session("s9", 0min);
    created["title"] = "Task 9";
    deliver("session_created", created);
    settleView();
    EXPECT_TRUE(inspect().findText("Task 9"));
}

TEST_F(SessionListTest, TypingFiltersAndATapPicksAndCloses) {
    startWith(12);
    show();
    // The lower-case search also shows that case is ignored.
    composer->targetsPart().setSearch("task 11");
    settleView();
    EXPECT_EQ(rowsMade(), 1);
    auto row = inspect().findText("Task 11");
    ASSERT_TRUE(row);
    ui::PointerInput input(tree, clock);
    input.press(row->frame().center());
    input.release(row->frame().center());
    settleView();
    EXPECT_EQ(composer->targetsPart().target(), Target::of({homeId, "s11"}));
    EXPECT_FALSE(composer->targetsPart().listShown());

    composer->targetsPart().setSearch("");
    composer->targetsPart().setListShown(true);
    settleView();
    // The rows in view and, the target lying below them, the target and its neighbour ready to scroll to.
    EXPECT_EQ(rowsMade(), 10);
    // At the top the window covers only rows 0 to 7, so this row exists because it is the target.
    EXPECT_TRUE(inspect().findText("Task 11"));
}

}  // namespace
}  // namespace island::views
