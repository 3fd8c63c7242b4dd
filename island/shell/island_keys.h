#pragma once

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace island {

// The shown island's own keyboard: which keys become the island's shortcuts, which go on to the focused
// text field and which are handed to the application the user was in. The rules only decide; the shell reads
// the state they need and carries out what they answer.

// Modifiers in the desktop app's terms. On Linux Command is Ctrl, Option is Alt, Control is Super.
namespace keyMods {
inline constexpr std::uint8_t shift = 1;
inline constexpr std::uint8_t control = 2;
inline constexpr std::uint8_t option = 4;
inline constexpr std::uint8_t command = 8;
}  // namespace keyMods

// The keys the rules tell apart; every other key is `other`.
enum class IslandKey {
    other,
    // A modifier key itself (Ctrl, Shift, Alt, Super, the locks): a change of modifiers, never a key press
    // of its own for the island's rules.
    modifier,
    escape,
    enter,
    tab,
    backspace,
    forwardDelete,
    left,
    right,
    up,
    down,
    // Letters whose shortcuts the rules name (A, S, F, E, T, P, N) or keep for text editing (C, V, X, Z).
    a,
    c,
    e,
    f,
    n,
    p,
    s,
    t,
    v,
    x,
    z,
    // 1 to 9 of the main keyboard (never the keypad).
    digit,
};

struct KeyPress {
    IslandKey key = IslandKey::other;
    std::uint8_t mods = 0;
    int digit = 0;  // 1 to 9 for IslandKey::digit
    bool repeat = false;
};

// Reads a Qt key event in the terms above (Shift-Tab arrives as Backtab).
KeyPress keyPressFrom(const QKeyEvent& event);

// What the key rules read of the island.
struct KeyContext {
    bool viewing = false;      // the image viewer is open
    bool dictating = false;    // dictation is starting or recording
    bool targetIsNew = false;  // the target is the new-session target
    bool askShown = false;     // an ask card is shown
    bool questionAsked = false;
    bool asksListed = false;  // the list of waiting asks is open
    int waitingSessions = 0;  // sessions whose asks wait for the user
    bool listShown = false;   // the session list is open
    bool arrowsMoveList = false;
    bool editingText = false;  // a text field of the island has the keyboard focus
};

// What the island does with a key, carried out by the shell on the Composer.
enum class KeyCommand {
    stepViewer,  // by `argument`
    closeViewer,
    escape,
    addTyped,
    nextAgent,
    saveDraft,
    openSearch,
    nextEffort,
    toggleWorktree,
    nextProject,
    pickNew,
    nextModel,
    submit,
    choose,
    send,
    pickOption,  // option index `argument`
    moveList,    // by `argument`
};

struct KeyDecision {
    enum class Outcome {
        pass,     // the island's focused field gets the key
        swallow,  // nobody else sees it
        forward,  // hand it to the application the user was in; when that is impossible it passes
    };
    Outcome outcome = Outcome::pass;
    std::optional<KeyCommand> command;
    int argument = 0;

    bool operator==(const KeyDecision&) const = default;
};

// The decision for a key pressed while the island is shown, its panel has the keyboard and no capture runs.
KeyDecision decideKey(const KeyPress& press, const KeyContext& context);

// Whether a key may leave the island for the application the user was in: Command shortcuts that do not
// edit text, Command with Control or Option, and Control-Tab.
bool mayLeaveIsland(const KeyPress& press);

}  // namespace island
