/*
 * Checks the marks, the header row and the task-list row by building each view and inspecting the
 * nodes it produces: texts, accessibility labels, shapes with their colours and frames, and
 * canvases. The small builders at the top make the input marks, and lead() reduces a drawn mark to
 * a word so that the order of precedence can be written as a table. Most views are inspected at
 * rest; the click test instead drives a live tree with a pointer and a manual clock.
 */
#include "island/views/rows/notch_rows.h"

#include <gtest/gtest.h>

#include "island/support/clock.h"
#include "island/ui/inspect.h"
#include "island/ui/pointer.h"
#include "island/ui/tree.h"
#include "island/views/style/palette.h"

namespace island::views {
namespace {

// The number is always 7, which is what the label "Pull request #7, open" further down relies on.
PrMark pullRequest(const char* state, const char* checks) {
    PrMark mark;
    mark.number = 7;
    mark.state = state;
    mark.checksState = checks;
    return mark;
}

// The three flags are positional: asking, unread, busy. marks(false, false, true) is therefore a
// working session without a pull request.
Marks marks(bool asking, bool unread, bool busy, std::optional<PrMark> pr = std::nullopt) {
    return Marks{.asking = asking, .unread = unread, .busy = busy, .pr = std::move(pr)};
}

// What a lead mark shows, as a word.
std::string lead(const ui::View& view) {
    // The 40-point square leaves room for the largest mark, the 16-point orb.
    ui::Inspection inspection(view, {40, 40});
    // Labels are looked for before canvases, so a labelled mark is named by its label even if it
    // is drawn on a canvas. Only an unlabelled canvas counts as the orb.
    if (inspection.findLabel("Checks running")) return "spinner";
    for (const auto& node : inspection.nodes()) {
        if (node.accessibilityLabel().startsWith("Pull request")) return "glyph";
    }
    if (!inspection.findAll(ui::NodeKind::canvas).empty()) return "orb";
    return "nothing";
}

TEST(LeadMark, ChoosesSpinnerThenOrbThenGlyph) {
    struct Case {
        const char* name;
        Marks marks;
        bool orb;
        const char* shows;
    };
    // Each case fixes one step of the precedence. With a merged pull request whose checks read
    // RUNNING the spinner is ruled out, so the busy flag alone decides between orb and glyph. The
    // same working session without a pull request shows the orb in the list and nothing in the
    // title row, where the orb is not allowed.
    const Case cases[] = {
        {"running checks beat the orb", marks(false, false, true, pullRequest("OPEN", "RUNNING")), true,
         "spinner"},
        {"running checks in the title row", marks(false, false, true, pullRequest("OPEN", "RUNNING")), false,
         "spinner"},
        {"working, no pull request, list", marks(false, false, true), true, "orb"},
        {"working, no pull request, title row", marks(false, false, true), false, "nothing"},
        {"merged while working: the orb", marks(false, false, true, pullRequest("MERGED", "RUNNING")), true,
         "orb"},
        {"merged and idle: the glyph", marks(false, false, false, pullRequest("MERGED", "RUNNING")), true,
         "glyph"},
        {"open, checks passing, working: the orb", marks(false, false, true, pullRequest("OPEN", "PASSING")),
         true, "orb"},
        {"checks compared exactly", marks(false, false, false, pullRequest("OPEN", "running")), true,
         "glyph"},
        {"idle without pull request", marks(true, true, false), true, "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lead(LeadMark(c.marks, c.orb)), c.shows);
        // Holds the two functions together: a case added to LeadMark without a matching change in
        // hasLeadMark fails here.
        EXPECT_EQ(hasLeadMark(c.marks, c.orb), std::string(c.shows) != "nothing");
    }
}

TEST(StatusDot, WaitingWinsOverUnreadAndNeitherIsClear) {
    struct Case {
        Marks marks;
        ui::Color colour;
    };
    // The first case sets both asking and unread, so it passes only if asking is tested first. The
    // last is busy, which the dot ignores.
    const Case cases[] = {
        {marks(true, true, false), style::waitingColor()},
        {marks(false, true, false), style::unreadColor()},
        {marks(false, false, true), ui::Color::clear()},
    };
    for (const Case& c : cases) {
        ui::Inspection inspection(StatusDot(c.marks), {20, 20});
        const auto shapes = inspection.findAll(ui::NodeKind::shape);
        // The clear dot must still be a shape of full size, not an absent view. The assertion also
        // stops the test before shapes[0] is read from an empty list.
        ASSERT_EQ(shapes.size(), 1u);
        // The inspected shape carries a resolved colour, so the expected one is resolved for the
        // dark scheme before comparing.
        EXPECT_EQ(shapes[0].color(), c.colour.resolve(ui::ColorScheme::dark));
        EXPECT_EQ(shapes[0].frame().size(), QSizeF(6, 6));
    }
}

TEST(KeyHints, ReadAsALinuxUserPressesThem) {
    // The close hint goes in with its macOS sign and must come out as Ctrl+Esc, just as the
    // built-in ⌘N becomes Ctrl+N.
    ui::Inspection withNew(KeyHints(true, QString::fromUtf8("⌘Esc")), {300, 20});
    EXPECT_TRUE(withNew.findText("Ctrl+N New"));
    EXPECT_TRUE(withNew.findText(QString::fromUtf8("↑↓ Tasks")));
    EXPECT_TRUE(withNew.findText("Ctrl+Esc"));
    ui::Inspection without(KeyHints(false, "Esc"), {300, 20});
    EXPECT_FALSE(without.findText("Ctrl+N New"));
    EXPECT_TRUE(without.findText("Esc"));
}

// Counts the calls of the two title row actions. The callbacks made by titleRow() hold a reference
// to it, so it must outlive the model and any view built from it.
struct Clicks {
    int list = 0;
    int open = 0;
};

TitleRowModel titleRow(Clicks& clicks, Marks rowMarks = {}) {
    return TitleRowModel{.title = "Fix the parser",
                         .machine = std::nullopt,
                         .marks = std::move(rowMarks),
                         .bot = std::nullopt,
                         .close = "Esc",
                         .list = [&clicks] { ++clicks.list; },
                         .openInApp = [&clicks] { ++clicks.open; },
                         .hint = std::nullopt};
}

TEST(TitleRow, AClickAsksForTheListAndACommandClickOpensTheApp) {
    Clicks clicks;
    ManualClock clock;
    ui::Tree tree;
    tree.setClock(clock);
    // The row keeps its hover flag as state, so the tree is refreshed when the pointer changes it,
    // as a running window would do.
    tree.setOnStateChange([&] { tree.refresh(); });
    tree.update(TitleRow(titleRow(clicks)), {480, 30});
    ui::PointerInput pointer(tree, clock);
    // The point is taken once and used for both clicks, so the second one lands on the same text
    // after the hover has redrawn the row.
    const QPointF title = ui::Inspection(tree).findText("Fix the parser")->frame().center();
    pointer.press(title);
    pointer.release(title);
    EXPECT_EQ(clicks.list, 1);
    EXPECT_EQ(clicks.open, 0);
    // The Control modifier makes this a command click. The list count has to stay at 1, which
    // shows that the click opens the app instead of, not in addition to, asking for the list.
    pointer.press(title, Qt::LeftButton, Qt::ControlModifier);
    pointer.release(title, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(clicks.list, 1);
    EXPECT_EQ(clicks.open, 1);
}

TEST(TitleRow, LeadsOnlyWithAPullRequestOrABotAndShowsHintsAndMachine) {
    Clicks clicks;
    {
        // Busy without a pull request would show the orb in the task list; here the row must have
        // no lead mark.
        ui::Inspection plain(TitleRow(titleRow(clicks, marks(false, false, true))), {480, 30});
        EXPECT_TRUE(plain.findAll(ui::NodeKind::canvas).empty()) << "the title row never shows the orb";
        EXPECT_TRUE(plain.findText("Ctrl+N New"));
    }
    {
        // An empty checks string is not RUNNING, so the open pull request gets the glyph with its
        // label, not the spinner.
        ui::Inspection withPr(TitleRow(titleRow(clicks, marks(false, false, false, pullRequest("OPEN", "")))),
                              {480, 30});
        EXPECT_TRUE(withPr.findLabel("Pull request #7, open"));
    }
    TitleRowModel model = titleRow(clicks);
    model.machine = "studio";
    model.hint = "Pinch to hide messages";
    model.close = QString::fromUtf8("⌘Esc");
    model.title = "";
    ui::Inspection full(TitleRow(std::move(model)), {480, 30});
    EXPECT_TRUE(full.findText("studio"));
    EXPECT_TRUE(full.findText("Pinch to hide messages"));
    EXPECT_TRUE(full.findText("Ctrl+Esc"));
    EXPECT_TRUE(full.findText("")) << "an empty title stays empty";
}

TEST(TitleRow, TheTitleGivesWayBeforeTheMachine) {
    Clicks clicks;
    TitleRowModel model = titleRow(clicks);
    // The 34-character phrase four times over makes 136 characters, far more than a 420-point row
    // can hold beside the machine and the key hints.
    model.title = QString("A very long title that cannot fit ").repeated(4);
    model.machine = "build-box";
    ui::Inspection inspection(TitleRow(std::move(model)), {420, 30});
    EXPECT_FALSE(inspection.findText("build-box")->isTruncated());
    bool truncated = false;
    // The machine was just shown to be whole, so a truncated text found here is another one.
    for (const auto& text : inspection.findAll(ui::NodeKind::text)) truncated |= text.isTruncated();
    EXPECT_TRUE(truncated);
}

TEST(SessionRow, ShowsTitleOrUntitledProjectAndDotOrTheBot) {
    {
        ui::Inspection row(SessionRow({.title = "",
                                       .project = "vorn",
                                       .marks = marks(true, false, false),
                                       .selected = false,
                                       .bot = std::nullopt}),
                           {400, 40});
        EXPECT_TRUE(row.findText("Untitled"));
        EXPECT_TRUE(row.findText("vorn"));
        bool dot = false;
        // The row's background is a shape too, so the dot is picked out by its 6-point size
        // together with the waiting colour.
        for (const auto& shape : row.findAll(ui::NodeKind::shape)) {
            dot |= shape.frame().size() == QSizeF(6, 6) &&
                   shape.color() == style::waitingColor().resolve(ui::ColorScheme::dark);
        }
        EXPECT_TRUE(dot);
    }
    Bot bot;
    bot.id = "b1";
    bot.name = "Helper";
    // With a bot, its name takes the place of the title, and the project is left out even though
    // the model carries both.
    ui::Inspection botRow(SessionRow({.title = "Secret title",
                                      .project = "p",
                                      .marks = marks(false, false, true),
                                      .selected = false,
                                      .bot = bot}),
                          {400, 40});
    EXPECT_TRUE(botRow.findText("Helper"));
    EXPECT_FALSE(botRow.findText("Secret title"));
    EXPECT_FALSE(botRow.findText("p"));
}

TEST(SessionRow, IsThirtyTwoPointsHighWithASelectionFill) {
    ui::Tree tree;
    // The stack is offered 60 points of height, so a shape 32 points high shows that the row sets
    // its own height and does not stretch.
    tree.update(ui::VStack({SessionRow(
                    {.title = "A", .project = "p", .marks = {}, .selected = true, .bot = std::nullopt})}),
                {300, 60});
    ui::Inspection inspection(tree);
    const auto shapes = inspection.findAll(ui::NodeKind::shape);
    bool selectedFill = false;
    for (const auto& shape : shapes) {
        if (shape.frame().height() == 32) {
            // Must match the selected fill of SessionRowStyle, white at 0.12; the hover fill of
            // 0.06 would not pass.
            selectedFill |= shape.color() == ui::Color::white(1, 0.12).resolve(ui::ColorScheme::dark);
        }
    }
    EXPECT_TRUE(selectedFill);
}

}  // namespace
}  // namespace island::views
