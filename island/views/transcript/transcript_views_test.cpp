/*
 * Checks the transcript's views at two levels: plain models worked out from a turn or a tool call,
 * and the views built from them, laid out without a window. A one-shot check hands a view and a
 * size to ui::Inspection and reads the texts, fonts, colours and frames it finds. Checks that need
 * a second pass, scrolling, a click or an update keep a ui::Tree and inspect that instead. Long
 * messages are prepared on workers, so those tests settle and refresh the tree before they read
 * it; reading earlier would measure a tree that lacks the message. Work done is measured as the
 * difference of a running counter before and after.
 */
#include <gtest/gtest.h>

#include "island/support/clock.h"
#include "island/testing/settle.h"
#include "island/transcript/tool_summary.h"
#include "island/ui/inspect.h"
#include "island/ui/long_text.h"
#include "island/ui/pointer.h"
#include "island/ui/scroll.h"
#include "island/ui/tree.h"
#include "island/views/image_views.h"
#include "island/views/transcript/island_transcript.h"
#include "island/views/transcript/message_text.h"
#include "island/views/transcript/transcript_lines.h"

namespace island::views::transcript {
namespace {

namespace model = island::transcript;

// Builds a tool call with the fixed id "c1", which the live-turn test relies on to recognise the
// call it added. Output and title stay absent unless given, so a case can tell a call without
// output from one whose output says something.
model::ToolCall call(std::string_view name, model::ToolState state,
                     std::optional<std::string_view> output = {},
                     std::optional<std::string_view> title = {}) {
    model::ToolCall made;
    made.id = "c1";
    made.name = name;
    made.state = state;
    made.output = output;
    made.title = title;
    return made;
}

// Each row goes through callLineModel alone, with no view, so a wrong verb or summary shows up
// here apart from layout. The rows pair a call's state with its output because a failed state is
// not enough to mark the line failed.
TEST(CallLine, VerbSummaryAndFailureFollowTheCallsStateAndOutput) {
    using S = model::ToolState;
    struct Case {
        const char* what;
        model::ToolCall call;
        const char* verb;
        bool pending, failed;
        // An empty initialiser in the table means no summary, the same as std::nullopt, and is
        // distinct from an empty string.
        std::optional<QString> summary;
    };
    // Starts with two line breaks so that taking the text up to the first break would give an
    // empty summary. The expected result is the first line with something in it, "first real
    // line".
    const char* threeLines = "\n\nfirst real line\nsecond\nthird";
    // The four outcomes of a failed Bash call mark the boundary: "COMMAND NOT FOUND" in capitals
    // and a line that starts with "Blocked:" leave failed false, while "was Blocked: no", with the
    // word mid-line, counts as a failure, as do a missing output and "exit status 2". The
    // second-line position of "Blocked:" in its row shows that the lines after the first are
    // looked at too.
    const Case cases[] = {
        {"running Read", call("Read", S::pending), "Reading", true, false, std::nullopt},
        {"finished Read", call("Read", S::done), "Read", false, false, std::nullopt},
        {"not found, any case",
         call("Bash", S::failed, "sh: COMMAND NOT FOUND: foo"),
         "Bash",
         false,
         false,
         {}},
        {"a Blocked: line",
         call("Bash", S::failed, "ran\nBlocked: outside the sandbox"),
         "Bash",
         false,
         false,
         {}},
        {"Blocked: inside a line", call("Bash", S::failed, "was Blocked: no"), "Bash", false, true, {}},
        {"no output", call("Bash", S::failed), "Bash", false, true, {}},
        {"a real failure", call("Bash", S::failed, "exit status 2"), "Bash", false, true, {}},
        {"unknown tool", call("Frobnicate", S::done), "Frobnicate", false, false, {}},
        {"three-line title", call("Frobnicate", S::done, {}, threeLines), "Frobnicate", false, false,
         QString("first real line")},
        {"mcp, title ignored", call("mcp__github__create_pull_request", S::pending, {}, "ignored"), "MCP",
         true, false, QString::fromStdString(*model::mcpSummary("mcp__github__create_pull_request"))},
    };
    // The checks are EXPECT and carry the row's name, so one wrong row is reported by name and the
    // rest still run.
    for (const Case& c : cases) {
        const CallLineModel line = callLineModel(c.call);
        EXPECT_EQ(line.verb, c.verb) << c.what;
        EXPECT_EQ(line.pending, c.pending) << c.what;
        EXPECT_EQ(line.failed, c.failed) << c.what;
        EXPECT_EQ(line.summary, c.summary) << c.what;
    }
}

TEST(CallLine, AFailedVerbIsRedAndALongSummaryIsCutInTheMiddle) {
    const std::string longTitle(400, 'x');
    // The title is 404 characters in a view 300 points wide, so the summary cannot fit, and its
    // end differs from its body so that the place of the cut can be seen.
    ui::Inspection shown(
        CallLine(call("Bash", model::ToolState::failed, "exit status 2", longTitle + "tail")), {300, 40});
    ASSERT_TRUE(shown.findText("Bash"));
    EXPECT_EQ(shown.findText("Bash")->color(), ui::Color::red().resolve(ui::ColorScheme::dark));
    std::optional<ui::Inspected> summary;
    // Searches by the whole source text rather than the drawn one, since the drawn text has lost
    // its middle.
    for (const auto& node : shown.findAll(ui::NodeKind::text))
        if (node.fullText().startsWith("xxx")) summary = node;
    ASSERT_TRUE(summary);
    // Both checks are needed: an uncut summary would also end in "tail", and one cut at its end
    // would also be truncated.
    EXPECT_TRUE(summary->isTruncated());
    EXPECT_TRUE(summary->text().endsWith("tail")) << "cut in the middle keeps the end";
}

// Covers the model first and then the view. The work is ordered text, call, text, so the latest
// text and the last call come from different places: the call is still found although a message
// follows it.
TEST(LiveTurn, ShowsThePromptTheLatestTextAndTheLastCallOrWorking) {
    model::Turn turn;
    turn.id = "t";
    turn.prompt = model::Prompt{"fix the login", std::nullopt, {}};
    std::vector<ImageRef> none;
    turn.work.push_back({model::TextItem{"x1", "looking"}});
    turn.work.push_back({call("Read", model::ToolState::done)});
    turn.work.push_back({model::TextItem{"x2", "found it"}});
    LiveTurnModel live = liveTurnModel(turn);
    EXPECT_EQ(live.prompt, "fix the login");
    EXPECT_EQ(live.latestText, "found it");
    ASSERT_TRUE(live.call);
    EXPECT_EQ(live.call->verb, "Read");

    // A group without calls is passed over for the call before it; with no call at all, "Working".
    turn.work.push_back({model::GroupItem{"group-x", "Edit", {}, 0, std::nullopt}});
    // The group now stands last but holds no calls, so the search goes back past it and past
    // "found it" to the Read call, whose id is "c1".
    EXPECT_EQ(liveTurnModel(turn).callId, "c1");
    model::Turn bare;
    bare.work.push_back({model::GroupItem{"group-y", "Edit", {}, 0, std::nullopt}});
    EXPECT_FALSE(liveTurnModel(bare).call);
    // This turn has no prompt, no text and no call, so the view must cope with all three missing
    // and still say that something is going on.
    ui::Inspection shown(LiveTurn(bare), {400, 200});
    EXPECT_TRUE(shown.findText("Working"));
}

// The same turn grows step by step and the model is worked out afresh each time, so each
// expectation depends on the items pushed before it.
TEST(SettledTurn, SummaryImagesAndFinalTextComeFromTheWorkWithoutItsPrompts) {
    model::Turn turn;
    turn.prompt = model::Prompt{"go", std::nullopt, {}};
    turn.work.push_back({model::PromptItem{"q", "also this", std::nullopt, {}}});
    EXPECT_FALSE(settledTurnModel(turn).summary) << "only a prompt: no summary line";

    ImageRef shot;
    shot.path = "/tmp/shot.png";
    model::ToolCall read = call("Read", model::ToolState::done);
    read.images = {shot};
    turn.work.push_back({read});
    turn.work.push_back({model::TextItem{"x", "the answer"}});
    const SettledTurnModel settled = settledTurnModel(turn);
    // The work holds three items by now, a prompt, a call and a message, and the prompt is left
    // out of the count: one call and one message.
    EXPECT_EQ(settled.summary, "1 tool call · 1 message");
    EXPECT_EQ(settled.images, std::vector<ImageRef>{shot});
    EXPECT_EQ(settled.finalText, "the answer") << "the last message stands in for a missing final text";
    // Set after the fallback was checked: a final text of the turn's own wins over the last
    // message in its work.
    turn.finalText = "final";
    EXPECT_EQ(settledTurnModel(turn).finalText, "final");
}

// What the transcript's turns show holds the events' texts, not copies: a message of megabytes costs the
// same to lay out again as a short one.
TEST(SettledTurn, TheModelsShareTheMessagesText) {
    // One mebibyte of text. Comparing the contents would pass for a copy as well, so the test asks
    // whether the storage is shared, over three routes: the live turn's latest text, the settled
    // turn's fallback to its last message, and its own final text.
    const PooledText text(std::string(1 << 20, 'x'));
    model::Turn turn;
    turn.work.push_back({model::TextItem{"x", text}});
    EXPECT_TRUE(liveTurnModel(turn).latestText->sharesWith(text));
    EXPECT_TRUE(settledTurnModel(turn).finalText->sharesWith(text));
    turn.finalText = text;
    EXPECT_TRUE(settledTurnModel(turn).finalText->sharesWith(text));
}

// Text wins even when files are attached; without text the count is worded for one or several, and
// with neither the label is empty rather than "0 attachments".
TEST(QueuedLabel, TextElseTheNumberOfAttachments) {
    EXPECT_EQ(queuedLabel(Queued{"q", "hello", {"/a"}}), "hello");
    EXPECT_EQ(queuedLabel(Queued{"q", "", {"/a"}}), "1 attachment");
    EXPECT_EQ(queuedLabel(Queued{"q", "", {"/a", "/b"}}), "2 attachments");
    EXPECT_EQ(queuedLabel(Queued{"q", "", {}}), "");
}

TEST(PromptBubble, AtMostTwoLinesOnTheTrailingSide) {
    // The outer frame is the full 400 by 100 points, much wider than these short lines, so the
    // bubble's side can be told from its position.
    ui::Inspection shown(PromptBubble("one\ntwo\nthree\nfour\nfive", {}).frame(400, 100), {400, 100});
    auto text = shown.findText("one\ntwo\nthree\nfour\nfive");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isTruncated());
    // Five lines are given, and a height under 40 points leaves room for about two. The right edge
    // at 390 is the 400-point width less 10 points of padding.
    EXPECT_LT(text->frame().height(), 40);
    EXPECT_NEAR(text->frame().right(), 390, 0.5) << "on the trailing side, inside its padding";
}

// ---- Message text ----

std::optional<ui::Inspected> textStarting(const ui::Inspection& inspection, const QString& start) {
    // Gives the first match in the inspection's order, or nothing. It compares the whole source
    // text, so a truncated text is still found by its start.
    for (const auto& node : inspection.findAll(ui::NodeKind::text))
        if (node.fullText().startsWith(start)) return node;
    return std::nullopt;
}

TEST(MessageText, EachBlockKindInItsOwnStyle) {
    // An empty message must build no text at all, not an empty one that could take up a line.
    EXPECT_TRUE(ui::Inspection(MessageText(""), {400, 400}).findAll(ui::NodeKind::text).empty());

    // One message holds a block of each kind checked below, so the styles are read from a single
    // layout and positions can be compared between blocks.
    const char* message =
        "## Two\n\n### Three\n\nplain *words*\n\n```js\nconst a = 1;\n```\n\n- one\n    - deep\n\n> said\n";
    ui::Inspection shown(MessageText(message), {400, 600});
    auto two = shown.findText("Two"), three = shown.findText("Three");
    ASSERT_TRUE(two && three);
    EXPECT_EQ(two->font().size(), 15);
    EXPECT_EQ(three->font().size(), 13);
    EXPECT_EQ(two->font().weight(), ui::Font::Weight::semibold);
    EXPECT_EQ(two->color(), QColor(Qt::white));
    // A search by prefix catches both a separate label and a language name left at the head of the
    // code.
    EXPECT_FALSE(textStarting(shown, "js")) << "the fence's language is not shown";
    auto code = shown.findText("const a = 1;");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->font().design(), ui::Font::Design::monospaced);
    EXPECT_EQ(code->font().size(), 11);
    auto one = shown.findText("one"), deep = shown.findText("deep");
    ASSERT_TRUE(one && deep);
    // "deep" is indented by four spaces in the source. The difference of the two left edges is
    // compared, so the list's own margin does not matter.
    EXPECT_NEAR(deep->frame().left() - one->frame().left(), 28, 0.5) << "indent 2 is 28 points";
    auto quote = shown.findText("said");
    ASSERT_TRUE(quote);
    EXPECT_NEAR(quote->color().alphaF(), 0.55, 0.01);
    auto prose = textStarting(shown, "plain");
    ASSERT_TRUE(prose);
    EXPECT_NEAR(prose->color().alphaF(), 0.85, 0.01);
}

// Every block takes the height it measured: a paragraph and the code block under it show whole, in the
// transcript's column and in a turn beside its prompt and summary.
TEST(MessageText, AParagraphAndACodeBlockShowWhole) {
    const char* message =
        "The tests failed because the build folder was stale after the dependency update, so I cleared it, "
        "ran the install again and checked that every step of the pipeline still passes on this machine:\n\n"
        "```sh\nnpm test\nnpm run lint\nnpm run build\n```";
    SettledTurnModel turn{.prompt =
                              "Why does the pipeline fail on a clean checkout after the update? It "
                              "worked yesterday.",
                          .promptImages = {},
                          .summary = "4 tool calls · 2 messages",
                          .images = {},
                          .finalText = message,
                          .failure = std::nullopt};
    // The same message alone and inside a settled turn. In the second, the prompt and summary
    // compete for the height, which is where a block could be given less than it measured.
    const ui::View views[] = {MessageText(message), SettledTurn(turn)};
    for (const ui::View& view : views) {
        // The inner frame fixes the column at 488 points, and the outer one fills the 800-point
        // height from the top, so the content has room to spare and a truncated text can only come
        // from the layout itself.
        ui::Inspection shown(view.frame({.width = 488, .alignment = ui::Alignment::topLeading})
                                 .frame({.maxWidth = ui::infinity,
                                         .maxHeight = ui::infinity,
                                         .alignment = ui::Alignment::topLeading}),
                             {488, 800});
        auto code = shown.findText("npm test\nnpm run lint\nnpm run build");
        auto prose = textStarting(shown, "The tests failed");
        ASSERT_TRUE(code && prose);
        EXPECT_FALSE(code->isTruncated()) << code->text().toStdString();
        EXPECT_FALSE(prose->isTruncated()) << prose->text().toStdString();
        // Three source lines and three laid out: none was wrapped or dropped.
        EXPECT_EQ(code->element().text->layout->lineCount(), 3);
        // The prompt bubble beside them needs its two lines.
        if (auto prompt = textStarting(shown, "Why does")) {
            // Reached for the settled turn only, as the bare message has no prompt.
            EXPECT_EQ(prompt->element().text->layout->lineCount(), 2);
        }
        for (const auto& text : shown.findAll(ui::NodeKind::text))
            EXPECT_FALSE(text.isTruncated()) << text.text().toStdString();
    }
}

// A code block of hundreds of thousands of lines opens at its end in the transcript's bottom-anchored scroll
// view: the main thread shapes the lines in view, as many for 200,000 lines as for 20,000, and the block is
// as tall as all its lines, so the user can scroll to any of them.
TEST(MessageText, AHugeCodeBlockShapesOnlyTheLinesInView) {
    struct Shown {
        long shaped = 0;
        double height = 0;
    };
    // Builds a message of the given number of lines, shows it until nothing is pending, draws it
    // and reports the cost and height. The two sizes run through the same steps, so their results
    // can be compared.
    auto show = [](int lines) {
        std::string message = "```\n";
        for (int i = 0; i < lines; ++i) message += "step " + std::to_string(i) + ": npm run build\n";
        message += "```";
        // The counter runs on across trees and tests, so its value is kept here and only the
        // growth is used.
        const long before = ui::shapedLongTextLines();
        ui::Tree tree;
        tree.update(ui::ScrollView({.showsIndicators = false, .anchor = ui::ScrollAnchor::bottom},
                                   MessageText(message))
                        .frame(488, 240),
                    {488, 240});
        // A message of megabytes is split on a worker, and shows when that is back; then its block's lines
        // are broken on a worker, and it is laid out again when they are back.
        for (int pass = 0; pass < 4; ++pass) {
            settle();
            // Stops as soon as no work is waiting. The limit of four passes covers the two worker
            // rounds and keeps a tree that asks for a refresh each time from looping forever.
            if (!tree.needsRefresh()) break;
            tree.refresh();
        }
        // Drawn before the counter is read, so that lines shaped during drawing are counted as
        // well.
        const QImage drawn = tree.render(1);
        EXPECT_FALSE(drawn.isNull());
        Shown shown;
        shown.shaped = ui::shapedLongTextLines() - before;
        ui::Inspection inspection(tree);
        // The code block is the tallest text, so the maximum picks it out without searching for
        // its contents.
        for (const auto& text : inspection.findAll(ui::NodeKind::text))
            shown.height = std::max(shown.height, text.layoutFrame().height());
        return shown;
    };
    const Shown small = show(20000);
    const Shown large = show(200000);
    // Without this, a block that never showed would shape nothing and meet the limit below.
    EXPECT_GT(large.shaped, 0);
    // The allowance is one page of lines, independent of the message's length. Shaping in
    // proportion to the length would give ten times the small count.
    EXPECT_LE(large.shaped, small.shaped + ui::pageLines);
    EXPECT_NEAR(large.height / small.height, 10, 0.01) << "every line is there to scroll to";
}

// A message of one long table or list in the transcript's bottom-anchored scroll view: what it built where
// it opens (its end) and once scrolled to its top, and how tall it is.
struct LongBlockShown {
    std::size_t textsAtEnd = 0;
    std::size_t textsAtTop = 0;
    double height = 0;
    // This and the three flags below say whether the row's text was built in the tree, not whether
    // it lies inside the visible 240 points.
    bool lastAtEnd = false;
    bool firstAtEnd = false;
    bool firstAtTop = false;
    bool lastAtTop = false;
};

// The two strings are the texts of the first and last rows as shown, with their markup gone. The
// message must be taller than the 240-point view, or there is nothing to scroll.
LongBlockShown showLongBlock(const std::string& message, const QString& first, const QString& last) {
    ui::Tree tree;
    // The tree and the pointer share this clock, which stands still here, so the scroll does not
    // depend on real time.
    ManualClock clock;
    tree.setClock(clock);
    tree.update(ui::ScrollView({.showsIndicators = false, .anchor = ui::ScrollAnchor::bottom},
                               MessageText(message).id("message"))
                    .frame(488, 240),
                {488, 240});
    // A message of megabytes is split on a worker, and shows when that is back.
    settle();
    tree.refresh();
    LongBlockShown shown;
    {
        // Everything about the opening position is copied out here, before the scroll changes
        // which rows are built.
        ui::Inspection atEnd(tree);
        shown.textsAtEnd = atEnd.findAll(ui::NodeKind::text).size();
        shown.height = atEnd.findId("message")->layoutFrame().height();
        shown.lastAtEnd = bool(atEnd.findText(last));
        shown.firstAtEnd = bool(atEnd.findText(first));
    }
    // One throw of a touchpad to the top, and the pass after it: the rows there are built before drawing.
    ui::PointerInput pointer(tree, clock);
    // The movement is the message's full height, while the way to the top is that height less the
    // 240 points in view, so one event is enough for a message of any length.
    pointer.wheel({244, 120}, ui::WheelEvent{.pixelDelta = {0, shown.height}, .phase = Qt::NoScrollPhase});
    tree.refresh();
    ui::Inspection atTop(tree);
    shown.textsAtTop = atTop.findAll(ui::NodeKind::text).size();
    shown.firstAtTop = bool(atTop.findText(first));
    shown.lastAtTop = bool(atTop.findText(last));
    return shown;
}

// Tables and lists run through the same checks: the number of texts built must not grow with the
// number of rows, while the height must.
TEST(MessageText, ALongTableOrListBuildsTheRowsInViewAndIsAsTallAsAllOfThem) {
    struct Case {
        const char* name;
        std::string (*message)(int rows);
        QString (*row)(int index);
    };
    const Case cases[] = {
        {"table",
         [](int rows) {
             std::string out = "| task | owner | state |\n|---|---|---|\n";
             for (int i = 0; i < rows; ++i)
                 out += "| upload part " + std::to_string(i) + " | **worker** | retried |\n";
             return out;
         },
         [](int i) { return QStringLiteral("upload part %1").arg(i); }},
        {"list",
         [](int rows) {
             // The items carry bold markup, so the expected row text reads "retries once" without
             // the asterisks.
             std::string out;
             for (int i = 0; i < rows; ++i) out += "- item " + std::to_string(i) + " retries **once**\n";
             return out;
         },
         [](int i) { return QStringLiteral("item %1 retries once").arg(i); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 100-row message is the yardstick for the number of texts built, and the 101-row one
        // exists to measure the height of a single row.
        const LongBlockShown hundred = showLongBlock(c.message(100), c.row(0), c.row(99));
        const LongBlockShown more = showLongBlock(c.message(101), c.row(0), c.row(100));
        const LongBlockShown huge = showLongBlock(c.message(10000), c.row(0), c.row(9999));
        EXPECT_TRUE(huge.lastAtEnd && !huge.firstAtEnd) << "it opens at its end";
        EXPECT_TRUE(huge.firstAtTop && !huge.lastAtTop) << "its top is there to scroll to";
        // These limits compare with 100 rows, already more than the view can show, so a build that
        // grew with the message would exceed them at 10,000.
        EXPECT_LE(huge.textsAtEnd, hundred.textsAtEnd) << "no more built at its end than of 100 rows";
        EXPECT_LE(huge.textsAtTop, hundred.textsAtTop) << "nor at its top";
        EXPECT_GT(huge.textsAtEnd, 0u);
        // Subtracting leaves one row's height and cancels what the block has once, such as a
        // table's header.
        const double row = more.height - hundred.height;
        EXPECT_GT(row, 10);
        // 100 rows plus 9,900 more make the 10,000. The tolerance is one point over the whole
        // height, so even a small error per row would add up and show.
        EXPECT_NEAR(huge.height, hundred.height + 9900 * row, 1) << "every row is there, at its height";
    }
}

TEST(MessageText, TheTranscriptsTwoColumnsShareALongMessagePreparedOnce) {
    // The panel's plain column and, once that no longer fits, its scrolling one, as the transcript shows a
    // message: the second takes the blocks the first had prepared, with no second round on a worker.
    std::string message = "```\n";
    // 20,000 lines are far too tall for 240 points, which forces the scrolling column, and long
    // enough to be prepared on a worker.
    for (int i = 0; i < 20000; ++i) message += "const value" + std::to_string(i) + " = compute(1);\n";
    message += "```\n";
    // Each call makes a separate view from the same text, so the two columns share prepared blocks
    // through the text and not through a common view.
    auto column = [&] {
        return MessageText(message).frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading});
    };
    const long before = preparedLongMessages();
    ui::Tree tree;
    // The plain column is offered first and the scrolling one second; the height limit of 240
    // points makes the first fail once its real height is known.
    tree.update(ui::ViewThatFits(
                    ui::Axis::vertical,
                    {column(), ui::ScrollView({.showsIndicators = false, .anchor = ui::ScrollAnchor::bottom},
                                              column())})
                    .frame({.maxHeight = 240})
                    .fixedSize(false, true),
                {488, 240});
    // Three fixed rounds leave time for the worker's result to arrive, for the choice of column to
    // change and for a needless second preparation to show up in the count.
    for (int round = 0; round < 3; ++round) {
        settle();
        tree.refresh();
    }
    ui::Inspection shown(tree);
    const std::vector<ui::Inspected> scrolls = shown.findAll(ui::NodeKind::scrollView);
    ASSERT_EQ(scrolls.size(), 1u) << "the scrolling column shows";
    EXPECT_GT(scrolls.front().element().children.front()->frame.height(), 20000 * 10)
        << "with the whole block";
    // Exactly one: zero would mean the long path was not taken, two that each column prepared its
    // own.
    EXPECT_EQ(preparedLongMessages() - before, 1) << "prepared once for both columns";
}

TEST(MessageText, AnImageOpensTheViewerOnItAloneAndItsAltIsNotDrawn) {
    // The handler below writes to these by reference, so they are declared before the tree and
    // outlive it.
    std::vector<ImageRef> opened;
    int at = -1;
    ui::Tree tree;
    ManualClock clock;
    tree.setClock(clock);
    ui::Environment environment;
    environment.set<ViewImage>([&](const std::vector<ImageRef>& images, int index) {
        opened = images;
        at = index;
    });
    tree.update(MessageText("see\n\n![the alt](https://example.com/a.png)\n\nafter"), {400, 400},
                environment);
    ui::Inspection shown(tree);
    EXPECT_FALSE(shown.findText("the alt"));
    auto before = shown.findText("see"), after = shown.findText("after");
    ASSERT_TRUE(before && after);
    ui::PointerInput pointer(tree, clock);
    // The image has no text to search for, so its place is worked out from its neighbours: 20
    // points in from the left edge, halfway between the bottom of "see" and the top of "after".
    const QPointF image(before->frame().left() + 20, (before->frame().bottom() + after->frame().top()) / 2);
    pointer.press(image);
    pointer.release(image);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url, "https://example.com/a.png");
    // The viewer receives a list and a position in it; with one image the position is 0.
    EXPECT_EQ(at, 0);
}

TEST(MessageText, AGrowingMessageKeepsItsEarlierBlocks) {
    ui::Tree tree;
    tree.update(MessageText("first paragraph\n\nsecond"), {400, 400});
    // The address serves as the block's identity. It is compared after the update and not read
    // through, so the check itself does not depend on the old element still being there.
    const ui::Element* first = &ui::Inspection(tree).findText("first paragraph")->element();
    tree.update(MessageText("first paragraph\n\nsecond, growing"), {400, 400});
    ui::Inspection grown(tree);
    // Makes sure the update took effect; otherwise an unchanged tree would pass the comparison
    // below.
    ASSERT_TRUE(grown.findText("second, growing"));
    EXPECT_EQ(&grown.findText("first paragraph")->element(), first) << "the unchanged block was kept";
}

// ---- Tables ----

TEST(MarkdownTable, NarrowColumnsKeepTheirWidthAndWideOnesScroll) {
    {
        ui::Tree narrow;
        narrow.update(MarkdownTable({{"a", "b"}, {"1", "2"}}), {400, 200});
        narrow.refresh();
        ui::Inspection shown(narrow);
        auto a = shown.findText("a"), b = shown.findText("b");
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->font().weight(), ui::Font::Weight::semibold) << "the header row";
        EXPECT_EQ(shown.findText("1")->font().weight(), ui::Font::Weight::regular);
        // Two one-letter columns in a 400-point view: if they were stretched to fill it, the
        // second would end near 400.
        EXPECT_LT(b->frame().right(), 100) << "natural widths, narrower than the view";
    }
    {
        // Words of 300 letters offer no space to wrap at, so each column wants far more than its
        // share of the 180 points.
        const std::string long1(300, 'l'), long2(300, 'm'), long3(300, 'n');
        ui::Tree wide;
        wide.update(MarkdownTable({{"x", "y", "z"}, {long1, long2, long3}}), {180, 600});
        wide.refresh();
        ui::Inspection shown(wide);
        auto x = shown.findText("x"), y = shown.findText("y"), z = shown.findText("z");
        ASSERT_TRUE(x && y && z);
        // The distance between the left edges of two neighbouring cells is one column's width.
        // Three of 72 points make 216, more than the 180 available, so the table overflows and has
        // to scroll.
        EXPECT_NEAR(y->frame().left() - x->frame().left(), 72, 0.5) << "each squeezed to 72 points";
        EXPECT_NEAR(z->frame().left() - y->frame().left(), 72, 0.5);
    }
}

TEST(MarkdownTable, ShortRowsGetEmptyCellsAndOneRowHasNoHorizontalHairline) {
    // Cells fill every column; hairlines: columns - 1 vertical, rows - 1 horizontal.
    ui::Inspection twoRows(MarkdownTable({{"a", "b", "c"}, {"1"}}), {400, 200});
    // Two rows of three columns give six texts although four cells were supplied; the two missing
    // ones are built as empty texts.
    EXPECT_EQ(twoRows.findAll(ui::NodeKind::text).size(), 6u);
    ui::Inspection oneRow(MarkdownTable({{"a", "b"}}), {400, 200});
    EXPECT_EQ(oneRow.findAll(ui::NodeKind::text).size(), 2u);
    // Hairlines have no text or name to find, so they are recognised by look: a faint colour,
    // between 0.1 and 0.2 opaque, at most one point thick in one direction. The extra 0.01 absorbs
    // rounding. A change to the hairline's opacity or thickness would make this count zero.
    auto fills = [](const ui::Inspection& i) {
        int lines = 0;
        for (const auto& node : i.nodes()) {
            if (node.kind() == ui::NodeKind::color && node.color().alphaF() > 0.1 &&
                node.color().alphaF() < 0.2 &&
                (node.frame().width() <= 1.01 || node.frame().height() <= 1.01))
                ++lines;
        }
        return lines;
    };
    // Three columns and two rows give 2 + 1 = 3 lines; two columns and one row give 1 + 0 = 1.
    EXPECT_EQ(fills(twoRows), 3);
    EXPECT_EQ(fills(oneRow), 1);
}

}  // namespace
}  // namespace island::views::transcript
