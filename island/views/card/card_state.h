#pragma once

// The island card's own view state (pointer and focus), made once by IslandView and handed to its pieces.
// Each piece reads the Composer's parts it shows from the environment and observes only those, and is made
// as a component of the values it takes from its parent: a keystroke runs the field and the send button
// again, and nothing else. For the card's own files.

#include <optional>

#include "island/ui/view.h"
#include "island/views/card/island_view.h"
#include "island/views/parts.h"

namespace island::views::card {

struct CardState {
    IslandViewOptions options;
    ui::State<std::optional<Field>> focus;
    ui::State<bool> cardHovered;
    ui::State<bool> captureHovered;
    ui::State<bool> orbHovered;
    ui::State<bool> pillHovered;
    ui::State<std::optional<double>> rowsHeight;
    ui::State<bool> dropping;
    ui::State<int> pulses;
    ui::State<bool> grows;
    ui::Namespace orbSpace;
    // Runs the card's root again: whether anything is typed decides whether an ask may show, so the field
    // calls it when the text turns empty or stops being empty (and not on every key).
    std::function<void()> typedChanged;
};

// Dictation is starting or recording.
inline bool recording(Dictation dictation) {
    return dictation == Dictation::starting || dictation == Dictation::recording;
}

// What the draft shows, as the card's root reads it.
struct DraftLayout {
    // The targeted session's header row.
    bool header = false;
    // The session whose transcript shows under the header.
    std::optional<SessionKey> transcript;
    // The new task's bar.
    bool newTask = false;
    bool recording = false;
    bool expanded = false;
    // The rows' area: rows are there, or dictation keeps their measured place.
    bool rowsShown = false;
    std::optional<double> rowsHeight;
    std::optional<Field> focus;
    bool captureHovered = false;
    bool orbHovered = false;
    bool pillHovered = false;
    bool cardHovered = false;
    bool operator==(const DraftLayout&) const = default;
};

// The parts the card's root observes, which the draft's one-line messages read.
struct DraftParts {
    IslandPart* island = nullptr;
    VoicePart* voice = nullptr;
    BoatsPart* boats = nullptr;
    const ActivityPart* activity = nullptr;
    DonePart* done = nullptr;
};

// The draft: the targeted task's header, the rows, the input and the one-line messages.
ui::View draft(const CardState& card, const DraftLayout& layout, const DraftParts& parts);
// The screenshot button with its key hint; also one of the recording tools.
ui::View capture(const CardState& card, bool hovered, bool recording);
// The round dictation button of the compact input row and the recording bar.
ui::View smallOrb(const CardState& card);
// The recording tools: the drawing hint and, while `showCapture`, the screenshot button.
ui::View tools(const CardState& card, bool showCapture, bool captureHovered);

}  // namespace island::views::card
