/*
 * Drives the done pill, the waiting card and the Open in app button through a hosted view and
 * checks what they draw and which callbacks they fire. Small builders make sessions and tasks from
 * short ids, and the two fixtures hand the views callbacks that append to vectors or a counter, so
 * a test acts first and compares the record afterwards. Pointer moves and clicks go through the
 * host, whose time moves when a test advances it; hover tests therefore advance before looking at
 * the tree. The headline, list height and need rules are checked as plain functions, without a
 * host.
 */
#include "island/views/pills/done_pill.h"

#include <gtest/gtest.h>

#include "island/views/pills/pill_test_support.h"
#include "island/views/style/palette.h"

namespace island::views {
namespace {

using namespace std::chrono_literals;
using testing::Hosted;

// Shared by the keys that doneItem builds, so sessions in these tests differ by their string id
// alone, which is also what the callbacks record.
const QUuid server("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}");

// The task is ready but has no need and no pull request. The fields are filled by position, so a
// change in WaitingTask's field order has to be followed here.
DoneTask task(const std::string& id) {
    return DoneTask{.task = WaitingTask{id, "Task " + id, "/w", "2026-01-01T10:00:00Z", std::nullopt, true,
                                        std::nullopt}};
}

// Task ids derive from the session's: doneItem("a", std::nullopt, 2) holds a-t0 and a-t1, titled
// "Task a-t0" and "Task a-t1", which tests look up by text.
DoneItem doneItem(const std::string& id, std::optional<QString> note = std::nullopt, int tasks = 0) {
    DoneItem done{
        .key = {server, id}, .title = QString::fromStdString("Session " + id), .note = std::move(note)};
    for (int i = 0; i < tasks; ++i) done.rows.push_back(task(id + "-t" + std::to_string(i)));
    return done;
}

TEST(DonePill, Headlines) {
    struct Case {
        const char* name;
        std::vector<DoneItem> items;
        const char* headline;
    };
    // The mixed rows pin what is counted. With one task in "a" and none in "b" the number is 2,
    // the sessions; with one and two tasks it is 3, the tasks. An empty list counts as every
    // session having tasks, hence "0 tasks waiting on you".
    const Case cases[] = {
        {"one, plain", {doneItem("a")}, "Done"},
        {"one with a note", {doneItem("a", "Needs a look")}, "Needs a look"},
        {"one with a task", {doneItem("a", "note", 1)}, "1 task waiting on you"},
        {"one with three tasks", {doneItem("a", std::nullopt, 3)}, "3 tasks waiting on you"},
        {"three, one noted", {doneItem("a"), doneItem("b", "n"), doneItem("c")}, "3 updates"},
        {"three plain", {doneItem("a"), doneItem("b"), doneItem("c")}, "3 tasks done"},
        {"all with tasks",
         {doneItem("a", std::nullopt, 1), doneItem("b", std::nullopt, 2)},
         "3 tasks waiting on you"},
        {"one of two with tasks", {doneItem("a", std::nullopt, 1), doneItem("b")}, "2 tasks done"},
        {"one of two with tasks, a note", {doneItem("a", std::nullopt, 1), doneItem("b", "n")}, "2 updates"},
        {"none", {}, "0 tasks waiting on you"},
    };
    for (const Case& c : cases) {
        // doneHeadline takes this flag from its caller and it must agree with the items. The
        // predicate returns the optional itself, so a note that is present counts even if its text
        // is empty.
        const bool notes =
            std::any_of(c.items.begin(), c.items.end(), [](const DoneItem& i) { return i.note; });
        EXPECT_EQ(doneHeadline(c.items, notes), c.headline) << c.name;
    }
}

// Rows of 26 points and the 4 between them: the list scrolls only past five sessions.
TEST(DonePill, TheListHoldsFiveSessionsWithTheirSpacing) {
    // Three rows give 3 * 26 + 2 * 4 = 86 and five give 5 * 26 + 4 * 4 = 146; six and twenty stay
    // at 146.
    const std::pair<int, double> cases[] = {{1, 26}, {2, 56}, {3, 86}, {5, 146}, {6, 146}, {20, 146}};
    for (const auto& [sessions, height] : cases) EXPECT_EQ(doneListHeight(sessions), height) << sessions;
}

class DonePillTest : public ::testing::Test {
  protected:
    Hosted host;
    std::vector<bool> hovers;
    std::vector<std::string> opened;
    std::vector<std::string> inApp;

    // The task callbacks do nothing because these tests check sessions, not merges. Session
    // callbacks keep the key's id, in call order.
    void show(std::vector<DoneItem> items, bool glowing = false) {
        host.show(DonePill({.notch = true,
                            .items = std::move(items),
                            .glowing = glowing,
                            .open = [this](const SessionKey& key) { opened.push_back(key.id); },
                            .openInApp = [this](const SessionKey& key) { inApp.push_back(key.id); },
                            .openTask = [](const SessionKey&, const WaitingTask&) {},
                            .merge = [](const SessionKey&, const WaitingTask&, const std::string&) {},
                            .hover = [this](bool inside) { hovers.push_back(inside); }}));
    }
    // Takes the first text in the tree, so the header has to come before the list there. The
    // position is looked up anew on each call, as the layout changes when the pill expands;
    // something must have been shown before.
    QPointF header() { return host.inspect().findAll(ui::NodeKind::text).front().frame().center(); }
    // The list is recognised by its scroll view, which is present in the tree only while the pill
    // is open, including the time it takes to close.
    bool expanded() { return host.inspect().findAll(ui::NodeKind::scrollView).size() == 1; }
    QRectF pill() {
        // The pill's body: the widest black fill.
        QRectF widest;
        for (const auto& shape : host.inspect().findAll(ui::NodeKind::shape)) {
            // QColor's rgb() leaves the alpha out, so a translucent black counts as well. With no
            // black shape the result stays a null rectangle of width 0, which fails the width
            // checks.
            if (shape.color().rgb() == QColor(Qt::black).rgb() && shape.frame().width() > widest.width())
                widest = shape.frame();
        }
        return widest;
    }
};

TEST_F(DonePillTest, OneSessionShowsItsTitleAndOpenInAppAndNeverExpands) {
    show({doneItem("a")});
    EXPECT_TRUE(host.inspect().findText("Done"));
    EXPECT_TRUE(host.inspect().findText("Session a"));
    EXPECT_TRUE(host.inspect().findText("Open in app"));
    EXPECT_TRUE(host.inspect().findText(QString::fromUtf8("Ctrl+⏎")));
    // The hover is reported even though a single session without tasks has nothing more to list;
    // the second that passes would be ample for an expansion.
    host.pointer->move(header());
    host.advance(1s);
    EXPECT_EQ(hovers, std::vector<bool>{true});
    EXPECT_FALSE(expanded());
    host.click("Open in app");
    EXPECT_EQ(inApp, std::vector<std::string>{"a"});
    // The headline opens the session itself. That the record then holds a single "a" also shows
    // that the earlier click on the button did not open it too.
    host.click("Done");
    EXPECT_EQ(opened, std::vector<std::string>{"a"});
}

TEST_F(DonePillTest, SeveralSessionsExpandUnderThePointerAndCollapseAMomentAfterItLeaves) {
    show({doneItem("c"), doneItem("b"), doneItem("a")});
    EXPECT_FALSE(expanded());
    host.pointer->move(header());
    host.advance(1s);
    ASSERT_TRUE(expanded());
    // 360 + 32 + 24 = 416 points; the list without tasks is 360 wide, against 440 with them.
    EXPECT_NEAR(pill().width(), 360 + 2 * 16 + 2 * 12, 0.5) << "the list's width, padding and ears";
    EXPECT_TRUE(host.inspect().findText("Session b"));

    // Leaving and coming back within 0.15 s keeps it open; staying away longer closes it.
    host.pointer->leave();
    // 100 ms is inside the 150 ms of doneCollapse. The full second after the return shows that the
    // pending collapse was dropped and not merely late.
    host.advance(100ms);
    host.pointer->move(header());
    host.advance(1s);
    EXPECT_TRUE(expanded());
    host.pointer->leave();
    host.advance(149ms);
    EXPECT_TRUE(expanded());
    // This millisecond completes the 150; the second after it lets the closing finish, since the
    // scroll view has to be gone from the tree.
    host.advance(1ms);
    host.advance(1s);
    EXPECT_FALSE(expanded());
    // Hovers are reported as the pointer enters and leaves, not when the pill closes: the short
    // absence appears here although the pill stayed open through it.
    EXPECT_EQ(hovers, (std::vector<bool>{true, false, true, false}));

    // A click on the header opens the newest, the first.
    host.click("3 tasks done");
    EXPECT_EQ(opened, std::vector<std::string>{"c"});
}

TEST_F(DonePillTest, TheListIsTallEnoughForItsRowsAndTheirSpacing) {
    show({doneItem("c"), doneItem("b"), doneItem("a")});
    host.pointer->move(header());
    host.advance(1s);
    const auto scroll = host.inspect().findAll(ui::NodeKind::scrollView);
    // Has to stop the test on failure, because the lines below index the first scroll view.
    ASSERT_EQ(scroll.size(), 1u);
    // Three rows, so doneListHeight's 86. The items keep their given order, which makes "Session
    // a" the bottom row.
    EXPECT_EQ(scroll[0].frame().height(), 86);
    const QRectF last = host.inspect().findText("Session a")->frame();
    EXPECT_LE(last.bottom(), scroll[0].frame().bottom()) << "the last row is not cut off";
}

TEST_F(DonePillTest, TasksWidenTheListAndTheDotFollowsTheNotes) {
    // A single session expands here because its two tasks are more than the header can show.
    show({doneItem("a", std::nullopt, 2)}, true);
    host.pointer->move(header());
    host.advance(1s);
    ASSERT_TRUE(expanded());
    EXPECT_NEAR(pill().width(), 440 + 2 * 16 + 2 * 12, 0.5);
    EXPECT_TRUE(host.inspect().findText("Task a-t0"));
    EXPECT_TRUE(host.inspect().findText("Task a-t1"));
    int titles = 0;
    for (const auto& text : host.inspect().findAll(ui::NodeKind::text)) titles += text.text() == "Session a";
    EXPECT_EQ(titles, 1) << "one session: the header's title, and cards without a session row";

    struct Case {
        std::vector<DoneItem> items;
        ui::Color dot;
    };
    // A noted session gets the waiting colour and a plain one the unread colour, both with glowing
    // left off.
    const Case cases[] = {{{doneItem("a", "noted")}, style::waitingColor()},
                          {{doneItem("a")}, style::unreadColor()}};
    for (const Case& c : cases) {
        ui::Inspection inspection(DonePill({.items = c.items}), {568, 200});
        bool found = false;
        for (const auto& shape : inspection.findAll(ui::NodeKind::shape)) {
            // The dot is found by its size of 6 by 6 and its colour together, with the colour
            // resolved for the dark scheme, as the pill draws it.
            found |=
                shape.frame().size() == QSizeF(6, 6) && shape.color() == c.dot.resolve(ui::ColorScheme::dark);
        }
        EXPECT_TRUE(found);
    }
}

// Expanded over its task cards, the header keeps its headline whole: the session's title beside it is
// what truncates, and a short title stays as wide as itself.
TEST_F(DonePillTest, TheHeadlineKeepsItsWidthAndALongTitleTruncates) {
    const QString headline = "2 tasks waiting on you";
    const QString longTitle = "Move the session index into its own part and keep the marks beside it";
    for (const QString& title : {QString("Split the store"), longTitle}) {
        SCOPED_TRACE(title.toStdString());
        DoneItem item = doneItem("a", std::nullopt, 2);
        item.title = title;
        show({item});
        // Collapsed is checked first, then expanded, with the same expectations in both, so
        // expanding must not change which text gives way.
        for (bool open : {false, true}) {
            if (open) {
                host.pointer->move(header());
                host.advance(1s);
                ASSERT_TRUE(expanded());
            }
            auto shownHeadline = host.inspect().findText(headline);
            auto shownTitle = host.inspect().findText(title);
            ASSERT_TRUE(shownHeadline && shownTitle);
            EXPECT_FALSE(shownHeadline->isTruncated()) << shownHeadline->text().toStdString();
            EXPECT_EQ(shownTitle->isTruncated(), title == longTitle) << shownTitle->text().toStdString();
            // The title's cap is 240 points, with half a point for rounding. The short title must
            // also stay under 120, which shows that the cap is not used as a fixed width.
            EXPECT_LE(shownTitle->frame().width(), 240.5);
            EXPECT_LE(shownTitle->frame().right(), host.inspect().findText("Open in app")->frame().left());
            if (title != longTitle) EXPECT_LT(shownTitle->frame().width(), 120);
        }
        // Closes the pill again, so that the next title also starts from the collapsed state.
        host.pointer->leave();
        host.advance(1s);
    }
}

TEST(WaitingCard, TheNeedComesFromTheIndexUnlessStale) {
    const QUuid home = QUuid::createUuid();
    const WaitingTask own{"t1", "T", "/w", "2026-01-01T10:00:00Z", "from the file", false, std::nullopt};
    // Puts one entry under the task's id in the index. The server id is random and is not passed
    // to waitingNeed, so the match has to come from the session id.
    const auto indexed = [&](std::optional<Need> need, const char* modified) {
        SessionItems items;
        SessionItem entry;
        entry.sessionId = "t1";
        entry.modified = modified;
        if (need) entry.need = *need;
        items.make(home).insert_or_assign(SessionKey{home, "t1"}, entry);
        return items;
    };
    struct Case {
        const char* name;
        SessionItems items;
        std::optional<std::string> need;
    };
    // Once the index has the task, its entry decides, even when that means no need: "from the
    // file" is used only in the first case. A need from 10:05 outlives a change at 10:00, one from
    // 09:00 does not, and a time that cannot be read counts as stale.
    const Case cases[] = {
        {"not in the index: the task's own", SessionItems(), "from the file"},
        {"in the index without a need", indexed(std::nullopt, "2026-01-01T10:00:00Z"), std::nullopt},
        {"a need after the last change",
         indexed(Need{"Review", "2026-01-01T10:05:00Z"}, "2026-01-01T10:00:00Z"), "Review"},
        {"a stale need", indexed(Need{"Review", "2026-01-01T09:00:00Z"}, "2026-01-01T10:00:00Z"),
         std::nullopt},
        {"an unreadable time", indexed(Need{"Review", "later"}, "2026-01-01T10:00:00Z"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(waitingNeed(c.items, own), c.need) << c.name;
}

class WaitingCardTest : public ::testing::Test {
  protected:
    Hosted host;
    std::vector<std::string> merges;
    int opens = 0;

    void show(WaitingTask task, std::optional<std::string> need = std::nullopt, bool merging = false,
              std::optional<std::string> failed = std::nullopt) {
        // Starts with confirming off, so the card shows its Merge button before the choice of
        // method. The frame's 440 points match the list's width with tasks.
        host.show(WaitingCard({.task = std::move(task),
                               .need = std::move(need),
                               .merging = merging,
                               .failed = std::move(failed),
                               .confirming = false,
                               .open = [this] { ++opens; },
                               .merge = [this](const std::string& method) { merges.push_back(method); }})
                      .frame(440, 80));
    }
    // The time is unreadable on purpose, so no age appears unless a test sets a real date. Turning
    // off either flag takes away one of the two conditions for a merge.
    static WaitingTask ready(bool isReady = true, bool withPr = true, std::string title = "Fix it") {
        WaitingTask t{"t1", std::move(title), "/w", "not a time", std::nullopt, isReady, std::nullopt};
        if (withPr) {
            PrMark mark;
            mark.number = 12;
            mark.state = "OPEN";
            t.pr = mark;
        }
        return t;
    }
    bool has(const char* text) { return host.inspect().findText(text).has_value(); }
    bool placeholder() {
        for (const auto& shape : host.inspect().findAll(ui::NodeKind::shape)) {
            // The placeholder has no text, so its size of 160 by 9 identifies it. If that size
            // changes, the check for its absence would pass without testing anything; the check
            // for its presence is what would fail.
            if (shape.frame().size() == QSizeF(160, 9)) return true;
        }
        return false;
    }
};

TEST_F(WaitingCardTest, TheMergeControlAsksForTheMethodThenMerges) {
    show(ready());
    EXPECT_TRUE(has("#12"));
    EXPECT_FALSE(has("now")) << "a time that does not read shows no age";
    host.click("Merge");
    for (const char* label : {"Cancel", "Rebase", "Merge", "Squash"}) EXPECT_TRUE(has(label)) << label;
    host.click("Cancel");
    EXPECT_FALSE(has("Squash"));
    // "Merge" has two roles: here it opens the choice, and within the choice it is one of the
    // methods. The callback gets the method in lower case, "squash" for the label "Squash".
    host.click("Merge");
    host.click("Squash");
    EXPECT_EQ(merges, std::vector<std::string>{"squash"});
    EXPECT_FALSE(has("Cancel"));
    EXPECT_EQ(opens, 0) << "the buttons take their clicks, not the card";

    show(ready(), std::nullopt, true);
    EXPECT_TRUE(has("Merging…"));
    EXPECT_TRUE(host.inspect().findText("Merging…")->isDisabled());
    // While merging, a click must not bring the choice back, so a second merge cannot be started
    // from the card.
    host.click("Merging…");
    EXPECT_FALSE(has("Cancel"));

    // After a failure the reason shows and the Merge button is back, so the user can try again.
    show(ready(), std::nullopt, false, "Checks are failing");
    EXPECT_TRUE(has("Checks are failing"));
    EXPECT_TRUE(has("Merge"));
    host.click("Fix it");
    EXPECT_EQ(opens, 1);
}

TEST_F(WaitingCardTest, OnlyAReadyPullRequestOffersAMergeAndAnUnknownNeedShimmers) {
    // Ready without a pull request, then a pull request that is not ready: neither offers a merge.
    // The empty title is replaced by "Untitled".
    show(ready(true, false, ""));
    EXPECT_TRUE(has("Untitled"));
    EXPECT_FALSE(has("Merge"));
    EXPECT_FALSE(has("#12"));
    show(ready(false, true));
    EXPECT_FALSE(has("Merge"));
    EXPECT_TRUE(placeholder()) << "the shimmering placeholder";
    show(ready(false, true), "Waiting for review");
    EXPECT_TRUE(has("Waiting for review"));
    EXPECT_FALSE(placeholder());

    WaitingTask dated = ready();
    dated.modified = "2026-01-01T10:00:00Z";
    show(dated);
    EXPECT_FALSE(host.inspect().findAll(ui::NodeKind::text).empty());
    bool age = false;
    // The title "Fix it", "#12" and "Merge" do not end in "d", so the match comes from the age.
    for (const auto& text : host.inspect().findAll(ui::NodeKind::text)) age |= text.text().endsWith("d");
    EXPECT_TRUE(age) << "an age in days";
}

TEST(OpenInAppButton, ShowsTheChordOnlyWhenAsked) {
    // The chord is a text of its own beside the label, so leaving it out keeps "Open in app"
    // findable unchanged.
    ui::Inspection with(OpenInAppButton(true, [] {}), {200, 30});
    EXPECT_TRUE(with.findText(QString::fromUtf8("Ctrl+⏎")));
    ui::Inspection without(OpenInAppButton(false, [] {}), {200, 30});
    EXPECT_TRUE(without.findText("Open in app"));
    EXPECT_FALSE(without.findText(QString::fromUtf8("Ctrl+⏎")));
}

}  // namespace
}  // namespace island::views
