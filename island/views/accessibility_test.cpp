// The island's views as a screen reader reads them: the card, an ask card, a question card, the task list, a
// Markdown table and the pills, on a Composer and a Store against a scripted server, each read through the
// view layer's accessible tree, with "press" doing what a click does.

#include "island/ui/accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>

#include "island/composer/composer_fixture.h"
#include "island/ui/accessible_host.h"
#include "island/ui/keyboard.h"
#include "island/ui/tree.h"
#include "island/views/asks/ask_views.h"
#include "island/views/card/island_view.h"
#include "island/views/composer_environment.h"
#include "island/views/list/session_list.h"
#include "island/views/pills/pills_view.h"
#include "island/views/store_environment.h"
#include "island/views/transcript/message_text.h"

namespace island::views {
namespace {

using namespace std::chrono_literals;
using ui::AccessibleRole;

// An element that must be there; what is left unset is not looked at.
struct Expected {
    // Role and name together are the key the test looks an element up by. Both must be equal in
    // full, so a name that only contains the wanted text does not match.
    AccessibleRole role;
    QString name;
    std::optional<bool> enabled = std::nullopt;
    std::optional<bool> focused = std::nullopt;
    std::optional<bool> pressable = std::nullopt;
    std::optional<bool> checked = std::nullopt;
    std::optional<bool> selected = std::nullopt;
    // Empty means "not looked at", so a row cannot demand that an element has no description.
    QString description = {};
    std::optional<bool> expanded = std::nullopt;
};

// Declared ahead because the two types need each other: a case's scene takes the fixture, and the
// fixture takes the case as its test parameter.
class ViewsReading;

// One row of the table. The scene is a function, not a ready view, because the composer and the
// store belong to a fixture that exists only while its test runs.
struct ReadingCase {
    const char* what;
    // Sets the scene up and answers the view to read and its size.
    std::function<std::pair<ui::View, QSizeF>(ViewsReading&)> scene;
    // Looked up one by one, so their order does not matter, and elements the tree holds beyond
    // these do not fail the case.
    std::vector<Expected> expected;
};

class ViewsReading : public ComposerTest, public testing::WithParamInterface<ReadingCase> {
  public:
    // Declared before the keyboard, which is built on it: members go in reverse order, so the
    // keyboard is destroyed first. Both go before the base fixtures' members, which the shown
    // views observe.
    ui::Tree tree;
    std::unique_ptr<ui::Keyboard> keyboard;

    // Call it once the scene is set up. It hands the tree and the keyboard the fixture's clock,
    // puts what the scene started into the environment, and returns with the view settled and
    // ready to be read.
    void show(const ui::View& view, QSizeF size) {
        tree.setClock(clock);
        // A state change asks for nothing here; settleView() refreshes the tree by hand instead,
        // so a test must call it after a press before it reads again.
        tree.setOnStateChange([] {});
        keyboard = std::make_unique<ui::Keyboard>(tree, clock);
        ui::Environment environment;
        // A scene that reads no session (the Markdown table) starts neither the Store nor the Composer.
        if (composer) putComposer(environment, *composer);
        if (store) putStore(environment, *store);
        tree.update(view, size, environment);
        settleView();
    }
    // Takes turns between island::settle() and a refresh, so that what one round changes can show
    // up in the next. The number of rounds is fixed and nothing checks for quiet: a chain of
    // changes that needs more than four would be read half done.
    void settleView() {
        for (int i = 0; i < 4; ++i) {
            island::settle();
            tree.refresh();
        }
    }
    // Delivers any agent event, a permission request or questions alike; the payload's "type"
    // tells which. The session is the bare id given to session(), such as "s", not the key() that
    // a Target takes.
    void ask(const QString& eventId, const QString& session, const QJsonObject& payload) {
        deliver("agent_event", testing_store::event(eventId, session, payload));
    }
    // What the scenes of the table use.
    using ComposerTest::composer;
    using ComposerTest::session;
    using ComposerTest::start;
    using ComposerTest::type;
    using StoreTest::deliver;
    using StoreTest::key;
};

// The label becomes the button's name on the card, while the id is what goes back to the server as
// "optionId" when that button is pressed.
QJsonObject answerOption(const QString& id, const QString& label, const QString& behavior) {
    return {{"id", id}, {"label", label}, {"behavior", behavior}};
}

// Whichever ask card the Composer offers, as the island card shows it.
ui::View askCard(Composer& composer) {
    // Captures a plain pointer, so the Composer must outlive the view. The card is fetched anew on
    // each build, and observing changed() brings the next build about; with no ask to offer, the
    // view is empty.
    return ui::Component([c = &composer](ui::Context& context) {
        context.observe(c, &Composer::changed);
        const auto card = c->ask();
        return card ? AskCard(*card).frame({.width = 496}) : ui::EmptyView();
    });
}

// Text for a failed lookup: one line per node with the role's number, then the name and the
// description in quotes. The role is printed as a number, as in the failure message itself, so the
// two can be matched.
std::string describe(const ui::AccessibleTree& read) {
    std::string out;
    for (const ui::AccessibleNode& node : read.nodes())
        out += std::to_string(int(node.role)) + " \"" + node.name.toStdString() + "\" \"" +
               node.description.toStdString() + "\"\n";
    return out;
}

// Runs the row's scene first and shows its view after, so whatever the scene delivered is in place
// before the first build. The tree is then read once, and every expected element is checked
// against that one reading.
TEST_P(ViewsReading, ShowsEachMeaningfulViewWithItsRoleNameAndStates) {
    auto [view, size] = GetParam().scene(*this);
    show(view, size);
    const ui::AccessibleTree read = ui::AccessibleTree::of(tree);
    for (const Expected& want : GetParam().expected) {
        const ui::AccessibleNode* found = nullptr;
        for (const ui::AccessibleNode& node : read.nodes()) {
            // The loop does not stop at a match, so when two nodes share role and name, the last
            // one is checked.
            if (node.role == want.role && node.name == want.name) found = &node;
        }
        // Must be an ASSERT: the checks below go through the pointer. A missing element therefore
        // ends the case, while a wrong state is only noted and the remaining elements are still
        // checked.
        ASSERT_NE(found, nullptr) << "no " << int(want.role) << " named \"" << want.name.toStdString()
                                  << "\" in\n"
                                  << describe(read);
        if (want.enabled) EXPECT_EQ(found->enabled, *want.enabled) << want.name.toStdString();
        if (want.focused) EXPECT_EQ(found->focused, *want.focused) << want.name.toStdString();
        if (want.pressable) EXPECT_EQ(found->pressable, *want.pressable) << want.name.toStdString();
        // The wanted value is passed as the optional itself, here and for selected and expanded,
        // so a node whose own state is unset does not pass for a wanted false.
        if (want.checked) EXPECT_EQ(found->checked, want.checked) << want.name.toStdString();
        if (want.selected) EXPECT_EQ(found->selected, want.selected) << want.name.toStdString();
        if (!want.description.isEmpty())
            EXPECT_EQ(found->description, want.description) << want.name.toStdString();
        if (want.expanded) EXPECT_EQ(found->expanded, want.expanded) << want.name.toStdString();
    }
}

// In each scene that uses the composer, start() comes first, since the composer is not there
// before it. A session with id "s" is read out as "Task s".
const ReadingCase viewCases[] = {
    {"the card: the target's title, a focused field, the capture and send buttons",
     [](ViewsReading& t) {
         t.start({t.session("s", 1min)});
         t.composer->setShown(true);
         t.composer->islandPart().setOnScreen(true);
         // Neither string is expected word for word: the field is read as "Alt to speak", and the
         // capture button by its plain name.
         t.composer->islandPart().setKeySigns("option", "Ctrl+Shift+2");
         t.composer->opened();
         t.composer->pick(Target::of(t.key("s")));
         // Without text Send would be disabled, and the row expects it enabled. The field is still
         // named by its hint, not by what was typed.
         t.type("hello");
         return std::pair{IslandView({}), QSizeF(568, 680)};
     },
     {{.role = AccessibleRole::button, .name = "Task s", .pressable = true},
      {.role = AccessibleRole::entry,
       .name = "Alt to speak, Ctrl+Return Queue, Return Send",
       .focused = true},
      {.role = AccessibleRole::button, .name = "Take a screenshot", .enabled = true, .pressable = true},
      {.role = AccessibleRole::button,
       .name = "Send",
       .enabled = true,
       .pressable = true,
       .description = "Return"}}},
    {"the card for a new task: the new-session bar's Worktree switch is a check box",
     [](ViewsReading& t) {
         t.start({t.session("s", 1min)});
         t.composer->setShown(true);
         t.composer->islandPart().setOnScreen(true);
         t.composer->opened();
         // The bar belongs to a new task, so the started session is not picked. The scene never
         // touches the switch, so the expected check mark is its starting state.
         t.composer->pick(Target::newSession());
         return std::pair{IslandView({}), QSizeF(568, 680)};
     },
     {{.role = AccessibleRole::checkBox, .name = "Worktree", .pressable = true, .checked = true}}},
    {"an ask card: its options named by their labels, the digit as the key hint, announced",
     [](ViewsReading& t) {
         t.start({t.session("s", 1min)});
         t.composer->setShown(true);
         t.composer->opened();
         // The options' order matters: the expected descriptions "1" and "2" are their places in
         // this array, counted from one, not their ids.
         t.ask(
             "e1", "s",
             {{"type", "permission_requested"},
              {"requestId", "r1"},
              {"toolName", "Bash"},
              {"options", QJsonArray{answerOption("o1", "Yes", "allow"), answerOption("o2", "No", "deny")}}});
         return std::pair{askCard(*t.composer), QSizeF(520, 680)};
     },
     {{.role = AccessibleRole::alert, .name = "Task s needs an answer"},
      {.role = AccessibleRole::button, .name = "Yes", .enabled = true, .pressable = true, .description = "1"},
      {.role = AccessibleRole::button, .name = "No", .enabled = true, .pressable = true, .description = "2"},
      {.role = AccessibleRole::button, .name = "Dismiss", .pressable = true}}},
    {"a question card: its options as toggles",
     [](ViewsReading& t) {
         t.start({t.session("s", 1min)});
         t.composer->setShown(true);
         t.composer->opened();
         // These options carry a label and no id. Nothing is pressed, so both toggles are expected
         // unchecked.
         t.ask("e1", "s",
               {{"type", "questions_asked"},
                {"requestId", "r1"},
                {"questions",
                 QJsonArray{QJsonObject{{"question", "Which one?"},
                                        {"multiSelect", true},
                                        {"options", QJsonArray{QJsonObject{{"label", "Red"}},
                                                               QJsonObject{{"label", "Blue"}}}}}}}});
         return std::pair{askCard(*t.composer), QSizeF(520, 680)};
     },
     {{.role = AccessibleRole::label, .name = "Which one?"},
      {.role = AccessibleRole::toggle, .name = "Red", .pressable = true, .checked = false},
      {.role = AccessibleRole::toggle, .name = "Blue", .pressable = true, .checked = false}}},
    {"the task list: a list of items, the target selected, and its search field",
     [](ViewsReading& t) {
         t.start({t.session("a", 1min), t.session("b", 2min)});
         // Picks the second of the two sessions, so that the row sees both states: "Task b"
         // selected and "Task a" not.
         t.composer->pick(Target::of(t.key("b")));
         t.composer->targetsPart().setListShown(true);
         // SessionList needs a state for the focused field, and only a component's context can
         // hold one; it starts on the search field.
         return std::pair{ui::Component([](ui::Context& context) {
                              return SessionList(context.state(std::optional<Field>(Field::search)));
                          }),
                          QSizeF(520, 240)};
     },
     {{.role = AccessibleRole::list, .name = "Tasks"},
      {.role = AccessibleRole::listItem, .name = "Task a", .pressable = true, .selected = false},
      {.role = AccessibleRole::listItem, .name = "Task b", .pressable = true, .selected = true}}},
    {"a Markdown table: a table whose header and body cells are named by their text",
     [](ViewsReading&) {
         // No start() here, so show() skips both environments. The dashes row yields no cells to
         // expect. The table's empty name is a real demand, since names are compared even when
         // empty, unlike descriptions.
         return std::pair{transcript::MessageText("| Name | Size |\n| --- | --- |\n| a.txt | 3 |\n"),
                          QSizeF(400, 300)};
     },
     {{.role = AccessibleRole::table, .name = ""},
      {.role = AccessibleRole::columnHeader, .name = "Name"},
      {.role = AccessibleRole::columnHeader, .name = "Size"},
      {.role = AccessibleRole::cell, .name = "a.txt"},
      {.role = AccessibleRole::cell, .name = "3"}}},
    {"the boat pill: its countdown and its choices",
     [](ViewsReading& t) {
         t.start({t.session("a", 1min)});
         // "name" is what the pill reads out, as in "Builder stops in"; "server" is the id that a
         // request to extend sends back.
         t.deliver("boat_alerts",
                   QJsonObject{{"alerts", QJsonArray{QJsonObject{{"server", "m1"}, {"name", "Builder"}}}}});
         return std::pair{PillsView(), QSizeF(568, 680)};
     },
     {{.role = AccessibleRole::label, .name = "Builder stops in"},
      {.role = AccessibleRole::button, .name = "Less time", .pressable = true},
      {.role = AccessibleRole::button, .name = "More time", .pressable = true},
      {.role = AccessibleRole::button, .name = "Dismiss", .pressable = true},
      {.role = AccessibleRole::button, .name = "Extend", .enabled = true, .pressable = true}}},
    {"the card with a notice (a send that failed): an alert named by its text",
     [](ViewsReading& t) {
         t.start({t.session("s", 1min)});
         t.composer->setShown(true);
         t.composer->islandPart().setOnScreen(true);
         t.composer->opened();
         t.composer->pick(Target::of(t.key("s")));
         // Set straight on the island: no message is sent in this scene, only the notice's reading
         // is looked at.
         t.composer->islandPart().setNotice("Couldn't send the message.");
         return std::pair{IslandView({}), QSizeF(568, 680)};
     },
     {{.role = AccessibleRole::alert, .name = "Couldn't send the message."}}},
    {"the done pill: its headline a button that expands to the sessions",
     [](ViewsReading& t) {
         t.start({t.session("a", 1min), t.session("b", 2min)});
         // One session finishes with a text and the other without; the headline counts both, hence
         // "2 updates".
         t.composer->finished("a", "Ready for review", std::nullopt);
         t.composer->finished("b", std::nullopt, std::nullopt);
         return std::pair{PillsView(), QSizeF(568, 680)};
     },
     {{.role = AccessibleRole::button, .name = "2 updates", .pressable = true, .expanded = false}}},
    {"the attention pill: a button named by how many tasks wait",
     [](ViewsReading& t) {
         t.start({t.session("s", 1min)});
         t.ask("e1", "s",
               {{"type", "permission_requested"},
                {"requestId", "r1"},
                {"toolName", "Bash"},
                {"options", QJsonArray{answerOption("o1", "Yes", "allow")}}});
         // The composer was never set shown, so the waiting request is read from the pill and not
         // from an ask card.
         return std::pair{PillsView(), QSizeF(568, 680)};
     },
     {{.role = AccessibleRole::button, .name = "1 task needs attention", .pressable = true}}},
    {"the shown card: the boat line's choices and the done pill's sessions as controls",
     [](ViewsReading& t) {
         t.start({t.session("a", 1min), t.session("b", 2min)});
         t.composer->setShown(true);
         t.composer->islandPart().setOnScreen(true);
         t.composer->opened();
         t.composer->pick(Target::of(t.key("a")));
         // The finished session is not the target: "Task b" is expected as an item of the finished
         // list, with this text as its description.
         t.composer->finished("b", "Ready for review", std::nullopt);
         t.deliver("boat_alerts",
                   QJsonObject{{"alerts", QJsonArray{QJsonObject{{"server", "m1"}, {"name", "Builder"}}}}});
         return std::pair{IslandView({}), QSizeF(568, 680)};
     },
     {{.role = AccessibleRole::button, .name = "Less time", .enabled = true, .pressable = true},
      {.role = AccessibleRole::button, .name = "More time", .enabled = true, .pressable = true},
      {.role = AccessibleRole::button, .name = "Dismiss", .pressable = true},
      {.role = AccessibleRole::button, .name = "Extend", .enabled = true, .pressable = true},
      {.role = AccessibleRole::list, .name = "Finished tasks"},
      {.role = AccessibleRole::listItem,
       .name = "Task b",
       .pressable = true,
       .description = "Ready for review"},
      {.role = AccessibleRole::button, .name = "Open in app", .pressable = true}}},
};

INSTANTIATE_TEST_SUITE_P(Views, ViewsReading, testing::ValuesIn(viewCases),
                         [](const testing::TestParamInfo<ReadingCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in a test's
                             // name, so the row's index serves instead of its sentence. Rows count
                             // from zero: the Markdown table is 5. A row put in the middle
                             // renumbers those after it.
                             return std::to_string(info.index);
                         });

// A suite of its own, because GoogleTest does not let TEST_F and TEST_P share one fixture class.
// These tests have no parameter, so GetParam() must not be called in them.
class ViewsPressing : public ViewsReading {};

// "press" on an option answers once with that option, as a click does; pressed again while the answer is on
// its way it answers nothing more.
TEST_F(ViewsPressing, PressingAnOptionAnswersOnceWithIt) {
    start({session("s", 1min)});
    // Scripted before the press, so that the answer stays on its way for the rest of the test; the
    // second press then meets a request still pending.
    server.on("respond_permission", Answer::hold());
    composer->setShown(true);
    composer->opened();
    // Both options allow, so the behavior cannot tell them apart: only the id "o2" shows that the
    // pressed one was sent.
    ask("e1", "s",
        {{"type", "permission_requested"},
         {"requestId", "r1"},
         {"toolName", "Bash"},
         {"options", QJsonArray{answerOption("o1", "Yes", "allow"), answerOption("o2", "Always", "allow")}}});
    show(askCard(*composer), {520, 680});
    // Reads the tree anew on each call, so that every check and press goes by the present state.
    // The node is returned by value because the tree it was found in ends with the call.
    auto always = [&] {
        const ui::AccessibleTree read = ui::AccessibleTree::of(tree);
        for (const ui::AccessibleNode& node : read.nodes()) {
            if (node.name == "Always") return node;
        }
        return ui::AccessibleNode{};
    };
    ASSERT_TRUE(always().pressable);
    EXPECT_TRUE(ui::pressElement(tree, always().identity));
    settleView();
    EXPECT_FALSE(always().enabled) << "disabled while its answer is on its way";
    // The result is left alone on purpose: what counts is that the server still sees a single
    // call.
    ui::pressElement(tree, always().identity);
    settleView();
    const auto answers = server.calls("respond_permission");
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.front().args["optionId"].toString(), "o2");
}

// While the island shows, the pills are not drawn and their panel never takes the keys: the card lists
// their actions, reached by Tab in reading order and pressed as a click on the pill's would be.
TEST_F(ViewsPressing, TheShownCardListsThePillsActionsForTheKeyboard) {
    start({session("a", 1min), session("b", 2min)});
    server.on("extend_boat", Answer::hold());
    composer->setShown(true);
    composer->islandPart().setOnScreen(true);
    composer->opened();
    composer->pick(Target::of(key("a")));
    composer->finished("b", "Ready for review", std::nullopt);
    deliver("boat_alerts",
            QJsonObject{{"alerts", QJsonArray{QJsonObject{{"server", "m1"}, {"name", "Builder"}}}}});
    show(IslandView({}), {568, 680});
    std::vector<QString> order;
    const ui::AccessibleTree read = ui::AccessibleTree::of(tree);
    for (const ui::AccessibleNode* node : read.focusOrder()) order.push_back(node->name);
    // A missing name gives order.size(), one past the last valid place; for a repeated name the
    // first place counts.
    const auto at = [&](const QString& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    // (Send is disabled with nothing typed, and out of the order.)
    ASSERT_LT(at("Take a screenshot"), at("Less time")) << "the boat line under the input";
    EXPECT_LT(at("Less time"), at("More time"));
    EXPECT_LT(at("More time"), at("Dismiss"));
    EXPECT_LT(at("Dismiss"), at("Extend"));
    EXPECT_LT(at("Extend"), at("Task b")) << "then the finished tasks";
    ASSERT_LT(at("Task b"), at("Open in app"));
    // Closes the chain: each name lies strictly before the next, and this last one is inside the
    // list, so all of them were found. With ten controls a missing "Extend" would give 10, and no
    // place is greater than that.
    ASSERT_LT(at("Open in app"), std::ptrdiff_t(order.size()));

    const auto press = [&](const QString& name) {
        // Read again for each press, since the one before may have changed the views; the order
        // list above is only a record of the first reading.
        const ui::AccessibleTree now = ui::AccessibleTree::of(tree);
        for (const ui::AccessibleNode* node : now.focusOrder()) {
            if (node->name == name) {
                // Through the keyboard: focused by Tab's way, Return presses it.
                keyboard->focusControl(*node);
                QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                EXPECT_TRUE(keyboard->keyPress(returnKey)) << name.toStdString();
                // Settled before returning, so that the checks after press() and the next press
                // see what this one did.
                settleView();
                return;
            }
        }
        ADD_FAILURE() << "no control " << name.toStdString();
    };
    press("Extend");
    ASSERT_EQ(server.calls("extend_boat").size(), 1);
    // "m1" is the alert's "server", and 120 is the time offered when neither "Less time" nor "More
    // time" was pressed. The whole object is compared, so an extra argument would fail too.
    EXPECT_EQ(server.calls("extend_boat")[0].args, (QJsonObject{{"id", "m1"}, {"minutes", 120}}));
    press("Task b");
    // The target was "a" until here, so the press itself must have moved it to "b".
    EXPECT_EQ(composer->targetsPart().target(), std::optional(Target::of(key("b"))));
    EXPECT_TRUE(composer->donePart().done().empty()) << "as the pill's open: the list empties";
}

}  // namespace
}  // namespace island::views
