// The ask card on a Composer and a Store against a scripted server: what the card shows, and that an answer
// given on it goes once, to that card, and comes back with its reason when the server refused it.

#include <gtest/gtest.h>

#include "island/composer/composer_fixture.h"
#include "island/ui/inspect.h"
#include "island/ui/pointer.h"
#include "island/ui/scroll.h"
#include "island/ui/tree.h"
#include "island/views/asks/ask_views.h"
#include "island/views/composer_environment.h"
#include "island/views/store_environment.h"

namespace island::views {
namespace {

using testing_store::event;

// An option as the server sends it. The label is what the card shows, the id is what an answer
// carries back, and the behavior decides the colour.
QJsonObject option(const QString& id, const QString& label, const QString& behavior) {
    return {{"id", id}, {"label", label}, {"behavior", behavior}};
}

// The entries of `more` go in last, so they add fields such as "description" or "input" and would
// replace a default of the same name.
QJsonObject permission(const QString& requestId, const QJsonArray& options, const QJsonObject& more = {}) {
    QJsonObject payload{{"type", "permission_requested"},
                        {"requestId", requestId},
                        {"toolName", "Bash"},
                        {"options", options}};
    for (auto it = more.begin(); it != more.end(); ++it) payload.insert(it.key(), it.value());
    return payload;
}

// These options have a label and no id: an answer to a question names the label, as in {"Which
// colour?": "Green"}.
QJsonObject questionJson(const QString& text, bool multi, const QStringList& labels) {
    QJsonArray options;
    for (const auto& label : labels) options.append(QJsonObject{{"label", label}});
    return {{"question", text}, {"multiSelect", multi}, {"options", options}};
}

QJsonObject questions(const QString& requestId, const QJsonArray& list) {
    return {{"type", "questions_asked"}, {"requestId", requestId}, {"questions", list}};
}

// Drives the card from both ends: events come in from the scripted server, and clicks or Composer
// calls go out from the view. The index starts with the sessions s, t and u; an ask for any other
// session stands for a task the index does not know.
class AskCardTest : public ComposerTest {
  protected:
    ui::Tree tree;
    ui::Environment environment;
    // Null until show() has run, so a test has to call show() before its first click.
    std::unique_ptr<ui::PointerInput> pointer;

    void SetUp() override {
        ComposerTest::SetUp();
        start({session("s", std::chrono::minutes(1)), session("t", std::chrono::minutes(2)),
               session("u", std::chrono::minutes(3))});
        // Held calls get no reply until a test gives one with server.reply, which leaves time to
        // look at the card while its answer is on its way.
        server.on("respond_permission", Answer::hold());
        server.on("answer_questions", Answer::hold());
    }
    void TearDown() override {
        // The pointer works on the tree and the clock, so it goes before the base class takes its
        // own things down.
        pointer.reset();
        ComposerTest::TearDown();
    }

    // Delivers any agent event, not just asks: a test also uses it to report that a request was
    // decided.
    void ask(const QString& eventId, const QString& session, const QJsonObject& payload) {
        deliver("agent_event", event(eventId, session, payload));
    }

    // The island shows whichever card the Composer offers, as the island card does.
    void show() {
        composer->setShown(true);
        composer->opened();
        tree.setClock(clock);
        // State changes schedule nothing here; settleView() refreshes the tree by hand instead.
        tree.setOnStateChange([] {});
        putComposer(environment, *composer);
        putStore(environment, *store);
        Composer* c = composer.get();
        // Observing the Composer lets this root change to the next card, or to an empty view when
        // no ask is left, without the test updating the tree again.
        tree.update(ui::Component([c](ui::Context& context) {
                        context.observe(c, &Composer::changed);
                        const auto card = c->ask();
                        return card ? AskCard(*card).frame({.width = 496}) : ui::EmptyView();
                    }),
                    {520, 680}, environment);
        settleView();
        pointer = std::make_unique<ui::PointerInput>(tree, clock);
    }
    // Moves the manual clock on by 60 frames of 16 ms, 960 ms in all, and settles after each frame
    // so that every step of an animation is applied.
    void finishAnimations() {
        for (int i = 0; i < 60; ++i) {
            clock.advance(std::chrono::milliseconds(16));
            settleView();
        }
    }
    // One round is not enough, because a refresh can set state that needs another: the body, for
    // one, learns its height from its first layout and takes it in the next. The count is fixed,
    // so a view that never came to rest would not hang the test.
    void settleView() {
        for (int i = 0; i < 4; ++i) {
            island::settle();
            tree.refresh();
        }
    }
    ui::Inspection inspect() { return ui::Inspection(tree); }
    std::optional<ui::Inspected> text(const QString& t) { return inspect().findText(t); }
    // Sends real pointer events to the middle of the text and does not ask whether it is enabled,
    // which lets tests click disabled rows. A missing text fails the test but ends only this
    // helper, so the lines after the call still run.
    void click(const QString& t, Qt::KeyboardModifiers modifiers = {}) {
        const auto found = text(t);
        ASSERT_TRUE(found) << t.toStdString();
        const QPointF at = found->frame().center();
        pointer->move(at, modifiers);
        pointer->press(at, Qt::LeftButton, modifiers);
        pointer->release(at, Qt::LeftButton, modifiers);
        settleView();
    }
    QList<ScriptedServer::Call> responds() const { return server.calls("respond_permission"); }
};

// Ten plain options and two that look like refusals make twelve. The digits come from
// optionNumber(), which gives 9 for index 8 and nothing from index 9 on.
TEST_F(AskCardTest, TwelveOptionsNumberTheFirstNineAndOnlyTheExactDenyIsRed) {
    QJsonArray options;
    for (int i = 1; i <= 10; ++i)
        options.append(option(QString("o%1").arg(i), QString("Option %1").arg(i), "once"));
    // Label and behavior are crossed on purpose: this one reads "Deny" but its behavior differs in
    // case, while the next one reads "No thanks" and does refuse. Colour by label would fail both
    // checks.
    options.append(option("d1", "Deny", "Deny"));
    options.append(option("d2", "No thanks", "deny"));
    ask("e1", "s", permission("r1", options));
    show();
    ui::Inspection shown = inspect();
    for (int n = 1; n <= 9; ++n) EXPECT_TRUE(shown.findText(QString::number(n))) << n;
    // "Option 10" is itself on the card, so this also relies on findText matching a text as a
    // whole.
    EXPECT_FALSE(shown.findText("10"));
    EXPECT_FALSE(shown.findText("11"));
    ASSERT_TRUE(shown.findText("No thanks"));
    ASSERT_TRUE(shown.findText("Deny"));
    const QColor red = shown.findText("No thanks")->color();
    const QColor white = shown.findText("Deny")->color();
    EXPECT_GT(red.redF(), 0.8);
    EXPECT_LT(red.greenF(), 0.5) << "a refusal is labelled in red";
    EXPECT_EQ(white, QColor(Qt::white)) << "\"Deny\" differs in case: white";
}

// Covers both forms of the tool line: with a description the command is hidden until a tap,
// without one the command is the line itself.
TEST_F(AskCardTest, TheToolLineDisclosesTheCommandOnATapOnlyWhenThereIsOne) {
    ask("e1", "s",
        permission("r1", QJsonArray{option("a", "Allow", "once")},
                   {{"description", "List the files"}, {"input", QJsonObject{{"command", "ls -la /srv"}}}}));
    show();
    ASSERT_TRUE(text("Bash  List the files"));
    EXPECT_FALSE(inspect().findId("command"));
    click("Bash  List the files");
    EXPECT_TRUE(inspect().findId("command")) << "a tap discloses the command";
    click("Bash  List the files");
    EXPECT_FALSE(inspect().findId("command")) << "and another hides it";

    // Without a description the command stands beside the name, and a tap has nothing to disclose.
    ask("e2", "s",
        permission("r2", QJsonArray{option("a", "Allow", "once")},
                   {{"input", QJsonObject{{"command", "make test"}}}}));
    // Deciding r1 takes the first card away, so that e2, which has waited behind it, is the one
    // shown.
    ask("x", "s", QJsonObject{{"type", "permission_decided"}, {"requestId", "r1"}});
    settleView();
    ASSERT_TRUE(text("Bash  make test"));
    click("Bash  make test");
    EXPECT_FALSE(inspect().findId("command"));
}

// `2` twice and a click on option 2 while the first answer is on its way: one answer, to the card it was
// given on; the options are disabled until the server answered.
TEST_F(AskCardTest, AKeyAndAClickOnTheSameCardAnswerOnce) {
    ask("e1", "s",
        permission("r1",
                   QJsonArray{option("a", "Allow once", "once"), option("b", "Always allow", "always_rule"),
                              option("c", "Deny", "deny")}));
    // A second ask waits behind the first, so an answer that slipped through twice would show up
    // as a call for r2.
    ask("e2", "t", permission("r2", QJsonArray{option("x", "Allow", "once")}));
    show();
    // pickOption counts from 0, so 1 is what the digit key 2 picks: "Always allow", sent as the
    // option id "b".
    composer->pickOption(1);
    composer->pickOption(1);
    settleView();
    click("Always allow");
    ASSERT_EQ(responds().size(), 1);
    EXPECT_EQ(responds().front().args["sessionId"], "s");
    EXPECT_EQ(responds().front().args["requestId"], "r1");
    EXPECT_EQ(responds().front().args["optionId"], "b");
    EXPECT_TRUE(text("Always allow")->isDisabled()) << "disabled while the Composer answers";
    // A different option, by click and then by key, must be held back just like a repeat of the
    // first.
    click("Allow once");
    composer->pickOption(0);
    settleView();
    EXPECT_EQ(responds().size(), 1);

    // The server takes it: the next card shows, and answers go to it.
    server.reply(responds().front(), Answer::null());
    settleView();
    ASSERT_TRUE(text("Allow"));
    EXPECT_FALSE(text("Allow")->isDisabled());
    click("Allow");
    ASSERT_EQ(responds().size(), 2);
    EXPECT_EQ(responds().back().args["sessionId"], "t");
    EXPECT_EQ(responds().back().args["requestId"], "r2");
}

// A failed answer does not use up the ask: the same card returns with its options enabled and the
// server's text on it, and the second answer may differ from the first.
TEST_F(AskCardTest, ARefusedAnswerBringsTheCardBackWithItsReasonAndItCanBeAnsweredAgain) {
    ask("e1", "s",
        permission("r1", QJsonArray{option("a", "Allow once", "once"), option("b", "Deny", "deny")}));
    show();
    click("Deny");
    ASSERT_EQ(responds().size(), 1);
    server.reply(responds().front(), Answer::err("The request is no longer pending"));
    settleView();
    ASSERT_TRUE(text("The request is no longer pending")) << "the card says why";
    EXPECT_FALSE(text("Allow once")->isDisabled());
    click("Allow once");
    ASSERT_EQ(responds().size(), 2);
    EXPECT_EQ(responds().back().args["optionId"], "a");
    EXPECT_FALSE(text("The request is no longer pending")) << "a new answer clears the old reason";
}

// The position is kept from before the decision and nothing settles until the button is released,
// so the click lands where the old card was drawn. Neither r1, already decided, nor r2, which
// takes its place, may be answered by it.
TEST_F(AskCardTest, AClickOnACardThatWentAwaySendsNothing) {
    ask("e1", "s", permission("r1", QJsonArray{option("a", "Allow once", "once")}));
    ask("e2", "t", permission("r2", QJsonArray{option("x", "Allow", "once")}));
    show();
    const auto button = text("Allow once");
    ASSERT_TRUE(button);
    // Decided in the desktop app in the same turn as the click: the click must not answer r2 instead.
    server.push("agent_event",
                event("x", "s", QJsonObject{{"type", "permission_decided"}, {"requestId", "r1"}}));
    const QPointF at = button->frame().center();
    pointer->move(at);
    pointer->press(at);
    pointer->release(at);
    settleView();
    EXPECT_TRUE(responds().isEmpty());
}

// Guards both the sending and the picks: while an answer is out, digits, Return and the Send
// button must neither send again nor change what was picked.
TEST_F(AskCardTest, DigitsAndReturnChangeNothingWhileTheAnswersAreOnTheirWay) {
    ask("e1", "s",
        questions("q1", QJsonArray{questionJson("Which colour?", false, {"Red", "Green", "Blue"})}));
    show();
    ASSERT_TRUE(text("Which colour?"));
    // With a single question the first is also the last, so the button reads Send and not Next.
    EXPECT_TRUE(text(QString::fromUtf8("Send  ⏎")));
    EXPECT_FALSE(text("1 of 1")) << "no counter for one question";
    EXPECT_FALSE(text("Back"));
    // Index 1 is "Green", the answer expected in the call below.
    composer->pickOption(1);
    settleView();
    // submit() is what Return does.
    composer->asksPart().submit();
    settleView();
    const auto sent = server.calls("answer_questions");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front().args["sessionId"], "s");
    EXPECT_EQ(sent.front().args["requestId"], "q1");
    EXPECT_EQ(sent.front().args["answers"].toObject(), (QJsonObject{{"Which colour?", "Green"}}));

    composer->pickOption(2);  // would pick Blue
    composer->asksPart().submit();
    settleView();
    click(QString::fromUtf8("Send  ⏎"));
    EXPECT_EQ(server.calls("answer_questions").size(), 1) << "one answer while it is on its way";
    EXPECT_TRUE(text("Green")->isDisabled());

    // Refused: the card keeps Green, not Blue, and sends it again on Return.
    server.reply(sent.front(), Answer::err("Agent gone"));
    settleView();
    ASSERT_TRUE(text("Agent gone"));
    // Nothing is picked again before this, so a second "Green" proves that the pick outlived the
    // refusal and that the Blue pressed meanwhile was not remembered.
    composer->asksPart().submit();
    settleView();
    ASSERT_EQ(server.calls("answer_questions").size(), 2);
    EXPECT_EQ(server.calls("answer_questions").back().args["answers"].toObject(),
              (QJsonObject{{"Which colour?", "Green"}}));
}

// A card made afresh while its answer is on its way (the user switched to another task and back) has no
// flag of its own: the Composer's answering guards it.
TEST_F(AskCardTest, ACardMadeAfreshWhileItsAnswerIsOnItsWayStaysDisabled) {
    // The ask for t is there only to give the user somewhere to switch to and back from.
    ask("e1", "s", questions("q1", QJsonArray{questionJson("Which colour?", false, {"Red", "Green"})}));
    ask("e2", "t", permission("r2", QJsonArray{option("a", "Allow t", "once")}));
    show();
    click("Red");
    composer->asksPart().submit();
    settleView();
    ASSERT_EQ(server.calls("answer_questions").size(), 1);
    // The body's identity is the id of its event, so showing another ask drops this body and
    // coming back builds a new one.
    composer->asksPart().setAskTab(key("t"));
    settleView();
    ASSERT_TRUE(text("Allow t"));
    composer->asksPart().setAskTab(key("s"));
    settleView();
    ASSERT_TRUE(text("Red"));
    EXPECT_TRUE(text("Red")->isDisabled());
    // Tries the key, Return and the button in turn on the new body; the count must stay at the one
    // call made before the switch.
    composer->pickOption(1);
    composer->asksPart().submit();
    settleView();
    click(QString::fromUtf8("Send  ⏎"));
    EXPECT_EQ(server.calls("answer_questions").size(), 1);
}

// Walks the steps in both directions: B, Next, picks on the second, Back, Return, Skip, then E and
// Send. B is never picked again after going back, so its place in the answer shows that picks
// survive the steps.
TEST_F(AskCardTest, SeveralQuestionsStepWithTheCounterBackSkipAndSend) {
    ask("e1", "s",
        questions("q1", QJsonArray{questionJson("First?", false, {"A", "B"}),
                                   questionJson("Second?", true, {"C", "D"}),
                                   questionJson("Third?", false, {"E"})}));
    show();
    EXPECT_TRUE(text("1 of 3"));
    EXPECT_TRUE(text(QString::fromUtf8("Next  ⏎")));
    click("B");
    click(QString::fromUtf8("Next  ⏎"));
    ASSERT_TRUE(text("Second?"));
    EXPECT_TRUE(text("2 of 3"));
    // The second question takes several picks. Both are made so that Skip has something to
    // discard: neither C nor D may appear in the answer.
    click("D");
    click("C");
    click("Back");
    ASSERT_TRUE(text("First?"));
    composer->asksPart().submit();  // Return goes on
    settleView();
    ASSERT_TRUE(text("Second?"));
    click("Skip");
    ASSERT_TRUE(text("Third?"));
    EXPECT_TRUE(text(QString::fromUtf8("Send  ⏎")));
    click("E");
    click(QString::fromUtf8("Send  ⏎"));
    ASSERT_EQ(server.calls("answer_questions").size(), 1);
    EXPECT_EQ(server.calls("answer_questions").front().args["answers"].toObject(),
              (QJsonObject{{"First?", "B"}, {"Third?", "E"}}))
        << "the skipped question is left out";
}

// An empty list of questions is still a request that waits for a reply, so the footer must be able
// to send one: an object without entries.
TEST_F(AskCardTest, NoQuestionsShowTheFooterAloneAndSendAnEmptyAnswer) {
    ask("e1", "s", questions("q1", QJsonArray{}));
    show();
    ASSERT_TRUE(text(QString::fromUtf8("Send  ⏎")));
    EXPECT_TRUE(text("Skip"));
    EXPECT_FALSE(text("Back"));
    EXPECT_FALSE(text(QString::fromUtf8("Something else…")));
    composer->pickOption(0);  // a digit with nothing to pick
    settleView();
    composer->asksPart().submit();
    settleView();
    ASSERT_EQ(server.calls("answer_questions").size(), 1);
    EXPECT_EQ(server.calls("answer_questions").front().args["answers"].toObject(), QJsonObject{});
}

TEST_F(AskCardTest, OneWaitingTaskShowsItsTitleDismissAndTheKeyHint) {
    ask("e1", "s", permission("r1", QJsonArray{option("a", "Allow", "once")}));
    show();
    // The hint depends on whether the island has the keyboard, so the test sets both states itself
    // instead of relying on the one it starts in.
    composer->islandPart().setKeyed(false);
    settleView();
    ui::Inspection shown = inspect();
    ASSERT_TRUE(shown.findText("Task s"));
    EXPECT_EQ(shown.findText("Task s")->tooltip(), "Ctrl-click to open in Vorn");
    EXPECT_TRUE(shown.findText("Dismiss"));
    EXPECT_FALSE(shown.findText("Dismiss all"));
    EXPECT_FALSE(shown.findText("+1"));
    EXPECT_TRUE(shown.findText("Ctrl+Esc")) << "not the key window";
    composer->islandPart().setKeyed(true);
    settleView();
    EXPECT_TRUE(text("Esc"));
    // The only ask is dismissed, so the Composer has no card left to offer.
    click("Dismiss");
    EXPECT_FALSE(composer->ask());
}

// A plain click on the title does nothing; the command click (Ctrl on Linux) opens the task in the desktop
// app, from the title and from a row of the list alike.
TEST_F(AskCardTest, OnlyTheCommandClickOpensTheTaskInTheDesktopApp) {
    // Answered at once, unlike the held answer calls: this test only counts the requests to open a
    // task.
    server.on("show_session", Answer::null());
    ask("e1", "s", permission("r1", QJsonArray{option("a", "Allow s", "once")}));
    show();
    click("Task s");
    EXPECT_TRUE(server.calls("show_session").isEmpty());
    click("Task s", Qt::ControlModifier);
    ASSERT_EQ(server.calls("show_session").size(), 1);
    EXPECT_EQ(server.calls("show_session").front().args["sessionId"], "s");

    ask("e2", "t", permission("r2", QJsonArray{option("a", "Allow t", "once")}));
    // Opens the list directly on the part, without the deferred and animated path that a click on
    // the switch takes.
    composer->asksPart().setAsksListed(true);
    settleView();
    // A plain click on this row would switch to t and close the list. With Ctrl it must only open
    // the task in the app.
    click("Task t", Qt::ControlModifier);
    ASSERT_EQ(server.calls("show_session").size(), 2);
    EXPECT_EQ(server.calls("show_session").back().args["sessionId"], "t");
    EXPECT_TRUE(composer->asksPart().asksListed()) << "opening in the app leaves the list as it was";
}

// The card names its task from the Store's index, which it observes itself: a task the index learns of
// after its ask arrived gets its title on the card without anything else changing.
TEST_F(AskCardTest, AnAskShowsOnceTheIndexListsItsSession) {
    // A flood of asks for sessions that do not exist must change nothing on screen: an ask waits for the
    // index to list its session.
    ask("e1", "late", permission("r1", QJsonArray{option("a", "Allow late", "once")}));
    show();
    EXPECT_FALSE(text("Allow late"));
    // "late" is not among the sessions the fixture starts with. Only this event makes the index
    // list it, and the ask delivered earlier then appears with no second delivery.
    QJsonObject created = session("late", std::chrono::minutes(0));
    created["title"] = "Late task";
    deliver("session_created", created);
    settleView();
    EXPECT_TRUE(text("Allow late"));
    EXPECT_TRUE(text("Late task"));
}

// Goes once round the switch: open the list from the title, pick another row, land on that task's
// card with the list closed, then dismiss everything.
TEST_F(AskCardTest, ThreeWaitingTasksSwitchThroughTheirList) {
    ask("e1", "s", permission("r1", QJsonArray{option("a", "Allow s", "once")}));
    ask("e2", "t", permission("r2", QJsonArray{option("a", "Allow t", "once")}));
    ask("e3", "u", permission("r3", QJsonArray{option("a", "Allow u", "once")}));
    // Four asks are delivered but only three sessions are in the index, so the switch counts 3 - 1
    // = 2 others.
    ask("e4", "gone", permission("r4", QJsonArray{option("a", "Allow gone", "once")}));
    show();
    EXPECT_TRUE(text("+2")) << "the task the index does not hold is not counted";
    EXPECT_TRUE(text("Dismiss all"));
    click("Task s");  // the switch opens the list on the next turn
    EXPECT_TRUE(composer->asksPart().asksListed());
    // Needed before the checks below: the header leaves and the body fades under an animation, and
    // only its end has "Dismiss" gone and the opacity at 0.
    finishAnimations();
    EXPECT_TRUE(text("Task u"));
    EXPECT_FALSE(text("Session")) << "a task the index does not hold is not listed";
    EXPECT_FALSE(text("Dismiss"));
    ASSERT_TRUE(text("Allow s"));
    EXPECT_EQ(text("Allow s")->color().alphaF(), 0) << "the body is collapsed while listing";
    // A row click does both halves of the card's `list` callback: it sets the tab to t and then
    // closes the list.
    click("Task t");
    EXPECT_FALSE(composer->asksPart().asksListed());
    EXPECT_EQ(composer->asksPart().askTab(), key("t"));
    EXPECT_TRUE(text("Allow t"));
    click("Dismiss all");
    EXPECT_FALSE(composer->ask());
}

TEST_F(AskCardTest, AQuestionWithTenThousandOptionsBuildsTheRowsItScrollsTo) {
    QStringList labels;
    for (int i = 0; i < 10000; ++i) labels.push_back(QString("Option %1").arg(i));
    ask("e1", "s", questions("q1", QJsonArray{questionJson("Which one?", false, labels)}));
    show();
    // Counts the option rows that exist in the tree, seen or not, which is the cost this test
    // limits.
    const auto built = [&] {
        int rows = 0;
        for (const auto& node : inspect().findAll(ui::NodeKind::text))
            if (node.fullText().startsWith("Option ")) ++rows;
        return rows;
    };
    ASSERT_TRUE(text("Option 0"));
    const int first = built();
    EXPECT_LE(first, 80) << "only about what the body shows, not every option";
    EXPECT_FALSE(text("Option 9999"));

    // Scrolling on towards the end builds more as it goes.
    const QPointF inside = text("Option 0")->frame().center();
    // The tree settles after every turn of the wheel, because rows are added step by step: the new
    // ones have to be laid out before scrolling can come near the end again.
    for (int notch = 0; notch < 40; ++notch) {
        // Qt counts 120 units for one notch of a common wheel, so each event is four notches; the
        // negative sign scrolls towards the end.
        pointer->wheel(inside, ui::WheelEvent{.location = inside, .angleDelta = {0, -120 * 4}});
        settleView();
    }
    EXPECT_GT(built(), first);
    EXPECT_LT(built(), 10000);
}

// The card's layout from plain values: the list of waiting tasks and the body holder's heights.
class AskCardLayoutTest : public ::testing::Test {
  protected:
    // No environment is passed to the tree in these tests, so AskBody finds no AsksPart and draws
    // the options without an error line.
    ManualClock clock;
    ui::Tree tree;

    // The event id "e1" becomes the identity of the body, which is how heightOf("e1") finds it.
    static Ask permissionAsk(int options) {
        PermissionRequest request;
        request.requestId = "r1";
        request.toolName = "Bash";
        for (int i = 0; i < options; ++i) {
            const std::string id = std::to_string(i);
            request.options.push_back({.id = id, .label = "Option " + id, .behavior = "once", .kind = {}});
        }
        AgentEvent event;
        event.id = "e1";
        event.sessionId = "s";
        event.payload.kind = std::move(request);
        return Ask{SessionKey{QUuid(), "s"}, std::move(event)};
    }
    void lay(AskCardModel model) {
        tree.setClock(clock);
        tree.setOnStateChange([] {});
        // The space is 1000 points high, well above 420, so a height that stops there is the
        // card's own limit and not the window's.
        tree.update(AskCardLayout(std::move(model)).frame({.width = 496}), {520, 1000});
        for (int i = 0; i < 4; ++i) {
            island::settle();
            tree.refresh();
        }
    }
    // The callbacks stay unset, so the layout has to cope with empty ones. The waiting keys w0, w1
    // and so on never equal the ask's own key "s", so no row is marked as the one shown.
    static AskCardModel model(int waiting, bool listed, int options) {
        AskCardModel m;
        m.ask = permissionAsk(options);
        m.title = [](const SessionKey& key) { return QString::fromStdString(key.id); };
        m.listed = listed;
        for (int i = 0; i < waiting; ++i) m.waiting.push_back(SessionKey{QUuid(), "w" + std::to_string(i)});
        return m;
    }
    // Gives -1 when nothing has the id, which keeps a missing view apart from one that is there
    // with no height.
    double heightOf(const ui::Identity& id) {
        ui::Inspection inspection(tree);
        const auto found = inspection.findId(id);
        return found ? found->frame().height() : -1;
    }
};

// Three rows of 32 points make 96. Twenty would make 640 and are cut to 420. With one task the
// open list is ignored and the header shows instead.
TEST_F(AskCardLayoutTest, TheListIs32PointsARowUpTo420AndShowsOnlyWhileSeveralWait) {
    lay(model(3, true, 1));
    EXPECT_EQ(heightOf("waiting-list"), 96);
    lay(model(20, true, 1));
    EXPECT_EQ(heightOf("waiting-list"), 420);
    lay(model(1, true, 1));
    EXPECT_EQ(heightOf("waiting-list"), -1) << "one task: the header, never the list";
    EXPECT_TRUE(ui::Inspection(tree).findText("Dismiss"));
}

TEST_F(AskCardLayoutTest, TheBodyTakesItsOwnHeightUpTo420) {
    lay(model(1, false, 2));
    const double twoOptions = heightOf("e1");
    // Only a range is checked, as the exact height depends on the fonts; it is enough to show that
    // a short body does not take the full 420.
    EXPECT_GT(twoOptions, 60);
    EXPECT_LT(twoOptions, 120);
    lay(model(1, false, 30));
    EXPECT_EQ(heightOf("e1"), 420) << "a long body stops at 420 points and scrolls";
}

TEST(AskPeeks, AtMostTwoEdgesEachNarrowerThanTheOneAbove) {
    EXPECT_TRUE(ui::Inspection(AskPeeks(0), {568, 40}).findAll(ui::NodeKind::shape).empty());
    ui::Inspection peeks(AskPeeks(5), {568, 40});
    std::vector<double> widths;
    for (const auto& shape : peeks.findAll(ui::NodeKind::shape)) widths.push_back(shape.frame().width());
    // Shapes of equal width count as one edge, so the check holds however many shapes draw an
    // edge. Five waiting asks still give just two widths, 464 and 492, both below the 568 points
    // on offer.
    std::sort(widths.begin(), widths.end());
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    EXPECT_EQ(widths, (std::vector<double>{464, 492}));
}

}  // namespace
}  // namespace island::views
