// The shown island's keyboard rules, as tables of (island state, key) -> what happens.
#include "island/shell/island_keys.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace island {
namespace {

using Outcome = KeyDecision::Outcome;
using enum IslandKey;

// These are the rules' modifiers, not Qt's: Qt::ControlModifier is read as `cmd` and
// Qt::MetaModifier as `ctrl`, as the rows of the last test show. They have to stay constexpr: `cmd
// | shift` is an int, and the braces of a KeyPress accept it for the 8-bit `mods` only because it
// is a constant that fits (8 | 1 = 9).
constexpr std::uint8_t cmd = keyMods::command;
constexpr std::uint8_t shift = keyMods::shift;
constexpr std::uint8_t ctrl = keyMods::control;
constexpr std::uint8_t opt = keyMods::option;

// For keys other than digits: `digit` stays 0, which is outside the 1 to 9 that IslandKey::digit
// promises, so a number key has to come from digitKey.
KeyPress press(IslandKey key, std::uint8_t mods = 0) {
    return {key, mods, 0, false};
}
KeyPress digitKey(int digit, bool repeat = false) {
    // The parameter hides the enumerator of the same name, so the key is written out in full here.
    return {IslandKey::digit, 0, digit, repeat};
}

// Called without arguments it stands for a key that is eaten while no command runs, which differs
// from passing it on: the focused field does not see it either.
KeyDecision swallowed(std::optional<KeyCommand> command = std::nullopt, int argument = 0) {
    return {Outcome::swallow, command, argument};
}
// The empty command is part of the expectation, so a rule that passed the key on but also ran
// something would fail these cases.
const KeyDecision passed{Outcome::pass, std::nullopt, 0};
// Only the decision is checked. Whether a window then takes the key is settled in the shell, where
// a failed hand-over lets the key go on to the island's field.
const KeyDecision forwarded{Outcome::forward, std::nullopt, 0};

KeyContext viewer() {
    return {.viewing = true};
}
KeyContext forNew() {
    return {.targetIsNew = true};
}
// The defaults are one waiting session, the list closed and the keyboard outside the answer field.
// Return submits in that state; it goes to the field once the list is open with two sessions
// waiting. Designated initializers must keep the order in which KeyContext declares its fields.
KeyContext question(bool listed = false, int waiting = 1, bool editing = false) {
    return {.askShown = true,
            .questionAsked = true,
            .asksListed = listed,
            .waitingSessions = waiting,
            .editingText = editing};
}
// Differs from a question only in leaving `questionAsked` false. That is enough to turn Return
// from a submit into a pass, while digits still pick options.
KeyContext permission(bool editing = false) {
    return {.askShown = true, .editingText = editing};
}

// One row of the table. The name also becomes part of the test's name, so it must stay unique
// after the clean-up at the end of the table.
struct Case {
    const char* name;
    KeyContext context;
    KeyPress press;
    KeyDecision expected;
};

// Holds no state; it exists so that TEST_P can be run once for each Case.
class DecideKey : public ::testing::TestWithParam<Case> {};

TEST_P(DecideKey, Decides) {
    const Case& c = GetParam();
    // Compares outcome, command and argument together, so a command without an argument must also
    // leave `argument` at 0.
    EXPECT_EQ(decideKey(c.press, c.context), c.expected) << c.name;
}

// Where several rules could claim a key, rows pin which one wins: with the viewer open, Escape
// closes the viewer instead of giving the `escape` command, and Command-S saves a draft normally
// but is forwarded while an ask is shown.
INSTANTIATE_TEST_SUITE_P(
    Keys, DecideKey,
    ::testing::Values(
        // The image viewer takes every key.
        Case{"viewer right", viewer(), press(right), swallowed(KeyCommand::stepViewer, 1)},
        Case{"viewer left", viewer(), press(left), swallowed(KeyCommand::stepViewer, -1)},
        Case{"viewer escape closes, no list escape", viewer(), press(escape),
             swallowed(KeyCommand::closeViewer)},
        Case{"viewer swallows letters", viewer(), press(s), swallowed()},
        Case{"viewer swallows shortcuts", viewer(), press(c, cmd | opt), swallowed()},
        // Escape.
        Case{"escape", {}, press(escape), swallowed(KeyCommand::escape)},
        Case{"escape with modifiers", {}, press(escape, cmd), swallowed(KeyCommand::escape)},
        Case{"escape while recording does nothing", {.dictating = true}, press(escape), swallowed()},
        // Return.
        Case{"command-return adds the typed row", {}, press(enter, cmd), swallowed(KeyCommand::addTyped)},
        Case{"return sends", {}, press(enter), swallowed(KeyCommand::send)},
        Case{"return with the list open chooses",
             {.listShown = true},
             press(enter),
             swallowed(KeyCommand::choose)},
        Case{"return submits a question", question(), press(enter), swallowed(KeyCommand::submit)},
        Case{"return submits with one session listed", question(true, 1), press(enter),
             swallowed(KeyCommand::submit)},
        Case{"return with two listed goes to the field", question(true, 2), press(enter), passed},
        Case{"return on a permission card goes to the field", permission(), press(enter), passed},
        Case{"command-option-return leaves", {}, press(enter, cmd | opt), forwarded},
        Case{"shift-return stays", {}, press(enter, shift), passed},
        // Shortcuts.
        Case{"next agent", forNew(), press(a, cmd | shift), swallowed(KeyCommand::nextAgent)},
        Case{"next agent needs a new target", {}, press(a, cmd | shift), passed},
        Case{"save draft", {}, press(s, cmd), swallowed(KeyCommand::saveDraft)},
        Case{"save draft over an ask leaves", permission(), press(s, cmd), forwarded},
        Case{"search", {}, press(f, cmd), swallowed(KeyCommand::openSearch)},
        Case{"next effort", forNew(), press(e, cmd | shift), swallowed(KeyCommand::nextEffort)},
        Case{"worktree", forNew(), press(IslandKey::t, cmd | shift), swallowed(KeyCommand::toggleWorktree)},
        Case{"next project", forNew(), press(p, cmd | shift), swallowed(KeyCommand::nextProject)},
        Case{"next project for a session leaves", {}, press(p, cmd | shift), forwarded},
        Case{"new session", {}, press(n, cmd), swallowed(KeyCommand::pickNew)},
        Case{"next model", forNew(), press(tab, shift), swallowed(KeyCommand::nextModel)},
        Case{"shift-tab for a session stays", {}, press(tab, shift), passed},
        Case{"shortcut with one modifier too many", forNew(), press(p, cmd | shift | opt), forwarded},
        // Forwarding.
        Case{"command-c edits text", {}, press(c, cmd), passed},
        Case{"command-shift-z edits text", {}, press(z, cmd | shift), passed},
        Case{"command-backspace edits text", {}, press(backspace, cmd), passed},
        Case{"command-left edits text", {}, press(left, cmd), passed},
        Case{"command-option-c leaves", {}, press(c, cmd | opt), forwarded},
        Case{"command-control-left leaves", {}, press(left, cmd | ctrl), forwarded},
        Case{"command-q leaves", {}, press(other, cmd), forwarded},
        Case{"control-tab leaves", {}, press(tab, ctrl), forwarded},
        Case{"control-shift-tab leaves", {}, press(tab, ctrl | shift), forwarded},
        Case{"control-option-tab stays", {}, press(tab, ctrl | opt), passed},
        Case{"option-letter stays", {}, press(other, opt), passed},
        // Pressing a modifier is no key of its own: nothing leaves, even in the viewer.
        Case{"ctrl itself stays", {}, press(modifier, cmd), passed},
        Case{"ctrl-alt itself stays", {}, press(modifier, cmd | opt), passed},
        Case{"shift itself in the viewer", viewer(), press(modifier, shift), passed},
        // Plain keys, digits and arrows.
        Case{"a letter goes to the field", {}, press(s), passed},
        Case{
            "down moves the list", {.arrowsMoveList = true}, press(down), swallowed(KeyCommand::moveList, 1)},
        Case{"up moves the list", {.arrowsMoveList = true}, press(up), swallowed(KeyCommand::moveList, -1)},
        Case{"down without the list goes to the field", {}, press(down), passed},
        Case{"shift-down stays", {.arrowsMoveList = true}, press(down, shift), passed},
        Case{"3 picks the third option", question(), digitKey(3), swallowed(KeyCommand::pickOption, 2)},
        Case{"9 picks the ninth", permission(), digitKey(9), swallowed(KeyCommand::pickOption, 8)},
        Case{"a held digit picks once", question(), digitKey(3, true), swallowed()},
        Case{"3 in the answer field types", question(false, 1, true), digitKey(3), passed},
        Case{"3 without an ask types", {}, digitKey(3), passed},
        Case{"arrows move the list under an ask",
             {.askShown = true, .arrowsMoveList = true},
             press(down),
             swallowed(KeyCommand::moveList, 1)}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            // GoogleTest takes only letters, digits and underscores here and refuses duplicates,
            // so "command-q leaves" becomes "command_q_leaves", and two names that differ only in
            // punctuation would clash. The cast is needed because std::isalnum is undefined for
            // negative char values.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(KeyPressFrom, ReadsQtKeysInTheAppsTerms) {
    // `expected.repeat` is not compared in the loop; auto-repeat has its own check after it.
    struct Row {
        int key;
        Qt::KeyboardModifiers mods;
        KeyPress expected;
    };
    // The less obvious rows: keypad Enter and keypad 3 are `other`, unlike their main-keyboard
    // twins; 0 is no digit key, since options count from 1; and Backtab yields Tab with shift even
    // when Qt reports no Shift.
    const Row rows[] = {
        {Qt::Key_Return, Qt::ControlModifier, {enter, cmd, 0, false}},
        {Qt::Key_Enter, Qt::KeypadModifier, {other, 0, 0, false}},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, {a, cmd | shift, 0, false}},
        {Qt::Key_C, Qt::AltModifier | Qt::ControlModifier, {c, cmd | opt, 0, false}},
        {Qt::Key_Tab, Qt::MetaModifier, {tab, ctrl, 0, false}},
        {Qt::Key_Backtab, Qt::ShiftModifier, {tab, shift, 0, false}},
        {Qt::Key_Backtab, Qt::NoModifier, {tab, shift, 0, false}},
        {Qt::Key_3, Qt::NoModifier, {digit, 0, 3, false}},
        {Qt::Key_3, Qt::KeypadModifier, {other, 0, 0, false}},
        {Qt::Key_0, Qt::NoModifier, {other, 0, 0, false}},
        {Qt::Key_Delete, Qt::NoModifier, {forwardDelete, 0, 0, false}},
        {Qt::Key_Backspace, Qt::NoModifier, {backspace, 0, 0, false}},
        {Qt::Key_Q, Qt::ControlModifier, {other, cmd, 0, false}},
        {Qt::Key_Control, Qt::NoModifier, {modifier, 0, 0, false}},
        {Qt::Key_Alt, Qt::NoModifier, {modifier, 0, 0, false}},
        {Qt::Key_Super_L, Qt::NoModifier, {modifier, 0, 0, false}},
    };
    for (const Row& row : rows) {
        QKeyEvent event(QEvent::KeyPress, row.key, row.mods);
        KeyPress got = keyPressFrom(event);
        // The Qt key code is printed on failure, because the rows carry no names.
        EXPECT_EQ(got.key, row.expected.key) << row.key;
        // Qt flips a modifier key's own flag in its event; the rules ignore modifier keys anyway.
        if (row.expected.key != modifier) {
            EXPECT_EQ(got.mods, row.expected.mods) << row.key;
        }
        // Checked for every row, so a key that is not a digit must leave 0 here, including keypad
        // 3.
        EXPECT_EQ(got.digit, row.expected.digit) << row.key;
    }
    // The last argument marks the event as auto-repeat, which the events built in the loop leave
    // at false. The rules depend on this flag: a held 3 on a question is swallowed without picking
    // again.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QString("3"), true);
    EXPECT_TRUE(keyPressFrom(repeated).repeat);
}

}  // namespace
}  // namespace island
