/*
 * Decides what becomes of a key press: swallowed by the island, mostly with a command, forwarded
 * to the application the user was in, or passed to the focused field. keyPressFrom() reduces the
 * Qt event to a KeyPress, and decideKey() weighs that against the context. The first rule that
 * fits wins, so the order is part of the behaviour: lone modifiers, the image viewer, Escape,
 * Enter, shortcuts, then plain keys. Nothing is remembered between presses; the outcome depends on
 * the two arguments alone.
 */
#include "island/shell/island_keys.h"

#include <QKeyEvent>

namespace island {

namespace {

using Outcome = KeyDecision::Outcome;

constexpr std::uint8_t commandShift = keyMods::command | keyMods::shift;

// Without a command the key is used up and nothing happens. What `argument` means depends on the
// command: a step of 1 or -1, or an option's index.
KeyDecision swallow(std::optional<KeyCommand> command = std::nullopt, int argument = 0) {
    return {Outcome::swallow, command, argument};
}

// The forwarding rule: a key that may leave goes to the application the user was in, any other stays with
// the focused field.
KeyDecision forwardOrPass(const KeyPress& press) {
    return {mayLeaveIsland(press) ? Outcome::forward : Outcome::pass, std::nullopt, 0};
}

// Keys that edit or move within text when pressed with command. mayLeaveIsland() keeps them with
// the field, so a new text shortcut that is missing here would go to the other application.
bool editsText(const KeyPress& press) {
    switch (press.key) {
        case IslandKey::backspace:
        case IslandKey::forwardDelete:
        case IslandKey::left:
        case IslandKey::right:
        case IslandKey::up:
        case IslandKey::down:
        case IslandKey::a:
        case IslandKey::c:
        case IslandKey::v:
        case IslandKey::x:
        case IslandKey::z:
            return true;
        default:
            return false;
    }
}

// The shortcuts with modifiers; none when the key, its modifiers or its condition do not match.
std::optional<KeyCommand> shortcut(const KeyPress& press, const KeyContext& context) {
    struct Row {
        IslandKey key;
        std::uint8_t mods;
        bool onlyForNew;
        KeyCommand command;
    };
    static constexpr Row rows[] = {
        {IslandKey::a, commandShift, true, KeyCommand::nextAgent},
        {IslandKey::s, keyMods::command, false, KeyCommand::saveDraft},
        {IslandKey::f, keyMods::command, false, KeyCommand::openSearch},
        {IslandKey::e, commandShift, true, KeyCommand::nextEffort},
        {IslandKey::t, commandShift, true, KeyCommand::toggleWorktree},
        {IslandKey::p, commandShift, true, KeyCommand::nextProject},
        {IslandKey::n, keyMods::command, false, KeyCommand::pickNew},
        {IslandKey::tab, keyMods::shift, true, KeyCommand::nextModel},
    };
    for (const Row& row : rows) {
        // Modifiers must match exactly: command+shift+S is not the save row and ends up with no
        // shortcut.
        if (row.key != press.key || row.mods != press.mods) continue;
        // Giving up at once is fine because no other row has the same key and modifiers. The press
        // then falls to the forwarding rule: without a new target, command+shift+P is forwarded,
        // while command+shift+A stays with the field.
        if (row.onlyForNew && !context.targetIsNew) return std::nullopt;
        // A draft is not saved over an ask card.
        if (row.command == KeyCommand::saveDraft && context.askShown) return std::nullopt;
        return row.command;
    }
    return std::nullopt;
}

// Keys without modifiers once the shortcuts had their turn: the list's arrows, else the forwarding rule.
KeyDecision plainKey(const KeyPress& press, const KeyContext& context) {
    if (context.askShown && press.key == IslandKey::digit && !context.editingText) {
        // Holding a digit picks its option once.
        if (press.repeat) return swallow();
        // Options count from zero, so the key 3 picks index 2. While text is being edited this
        // branch is skipped and the digit is typed.
        return swallow(KeyCommand::pickOption, press.digit - 1);
    }
    if ((press.key == IslandKey::down || press.key == IslandKey::up) && context.arrowsMoveList) {
        return swallow(KeyCommand::moveList, press.key == IslandKey::down ? 1 : -1);
    }
    // decideKey() comes here only without modifiers, and such a press may not leave, so this
    // passes it to the field.
    return forwardOrPass(press);
}

}  // namespace

KeyPress keyPressFrom(const QKeyEvent& event) {
    KeyPress press;
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Qt's names are mapped by role: its Control is the island's command, and its Meta is the
    // island's control.
    if (mods & Qt::ShiftModifier) press.mods |= keyMods::shift;
    if (mods & Qt::MetaModifier) press.mods |= keyMods::control;
    if (mods & Qt::AltModifier) press.mods |= keyMods::option;
    if (mods & Qt::ControlModifier) press.mods |= keyMods::command;
    press.repeat = event.isAutoRepeat();
    const int key = event.key();
    // Keypad digits and 0 are left out and reach the switch below, where they match nothing. For
    // the rest, Key_3 - Key_0 gives 3.
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && !(mods & Qt::KeypadModifier)) {
        press.key = IslandKey::digit;
        press.digit = key - Qt::Key_0;
        return press;
    }
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            press.key = IslandKey::modifier;
            break;
        case Qt::Key_Escape:
            press.key = IslandKey::escape;
            break;
        case Qt::Key_Return:
            press.key = IslandKey::enter;
            break;
        case Qt::Key_Tab:
            press.key = IslandKey::tab;
            break;
        // Qt reports shift+Tab as a key of its own. It is folded back into tab with shift, the
        // form the nextModel row compares with.
        case Qt::Key_Backtab:
            press.key = IslandKey::tab;
            press.mods |= keyMods::shift;
            break;
        case Qt::Key_Backspace:
            press.key = IslandKey::backspace;
            break;
        case Qt::Key_Delete:
            press.key = IslandKey::forwardDelete;
            break;
        case Qt::Key_Left:
            press.key = IslandKey::left;
            break;
        case Qt::Key_Right:
            press.key = IslandKey::right;
            break;
        case Qt::Key_Up:
            press.key = IslandKey::up;
            break;
        case Qt::Key_Down:
            press.key = IslandKey::down;
            break;
        case Qt::Key_A:
            press.key = IslandKey::a;
            break;
        case Qt::Key_C:
            press.key = IslandKey::c;
            break;
        case Qt::Key_E:
            press.key = IslandKey::e;
            break;
        case Qt::Key_F:
            press.key = IslandKey::f;
            break;
        case Qt::Key_N:
            press.key = IslandKey::n;
            break;
        case Qt::Key_P:
            press.key = IslandKey::p;
            break;
        case Qt::Key_S:
            press.key = IslandKey::s;
            break;
        case Qt::Key_T:
            press.key = IslandKey::t;
            break;
        case Qt::Key_V:
            press.key = IslandKey::v;
            break;
        case Qt::Key_X:
            press.key = IslandKey::x;
            break;
        case Qt::Key_Z:
            press.key = IslandKey::z;
            break;
        // Any other key keeps the default key of KeyPress but still carries its modifiers and
        // repeat flag, so the forwarding rule can judge it.
        default:
            break;
    }
    return press;
}

bool mayLeaveIsland(const KeyPress& press) {
    const bool command = press.mods & keyMods::command;
    const bool control = press.mods & keyMods::control;
    const bool option = press.mods & keyMods::option;
    // Command+C stays for the field, but command+control+C may leave, as may command with a key
    // that does not edit text.
    if (command) return control || option || !editsText(press);
    // Without command, only control+Tab may leave, with or without shift.
    return control && !option && press.key == IslandKey::tab;
}

KeyDecision decideKey(const KeyPress& press, const KeyContext& context) {
    // A modifier pressed on its own gets the default decision, even while the image viewer is
    // open.
    if (press.key == IslandKey::modifier) return {};
    // The image viewer takes every key, also those it does nothing with.
    if (context.viewing) {
        switch (press.key) {
            case IslandKey::right:
                return swallow(KeyCommand::stepViewer, 1);
            case IslandKey::left:
                return swallow(KeyCommand::stepViewer, -1);
            case IslandKey::escape:
                return swallow(KeyCommand::closeViewer);
            default:
                return swallow();
        }
    }
    // Escape never leaves the island; while dictation starts or records it does nothing.
    if (press.key == IslandKey::escape) {
        return context.dictating ? swallow() : swallow(KeyCommand::escape);
    }
    if (press.key == IslandKey::enter) {
        // Only command alone adds the typed text. Shift+Enter falls through to the field, and
        // command+shift+Enter is forwarded, as Enter is not among the editing keys.
        if (press.mods == keyMods::command) return swallow(KeyCommand::addTyped);
        if (press.mods != 0) return forwardOrPass(press);
        // Enter submits an asked question unless the asks are listed and two or more sessions
        // wait: listed with one waiting it submits, with two it goes on to plainKey().
        if (context.askShown && context.questionAsked &&
            (!context.asksListed || context.waitingSessions < 2)) {
            return swallow(KeyCommand::submit);
        }
        // With no ask card, Enter acts on the list if one is shown and otherwise sends.
        if (!context.askShown) return swallow(context.listShown ? KeyCommand::choose : KeyCommand::send);
        // An ask card is up but Enter is not its submit key, so plainKey() hands it to the field.
        return plainKey(press, context);
    }
    if (press.mods != 0) {
        // Shortcuts go before the forwarding rule, which would otherwise send command+S to the
        // other application. Shift with a letter matches neither and is typed as usual.
        if (auto command = shortcut(press, context)) return swallow(*command);
        return forwardOrPass(press);
    }
    return plainKey(press, context);
}

}  // namespace island
