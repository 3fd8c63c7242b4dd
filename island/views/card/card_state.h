#pragma once

// What one pass of the island card works with: the Composer and the Store it reads, the shell's options,
// and the card's own view state (pointer and focus). For the card's own files.

#include <optional>

#include "island/composer/composer.h"
#include "island/store/store.h"
#include "island/ui/view.h"
#include "island/views/card/island_view.h"

namespace island::views::card {

struct CardState {
    Composer& composer;
    const Store& store;
    const IslandViewOptions& options;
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

    // Dictation is starting or recording.
    bool recording() const {
        const Dictation d = composer.dictation();
        return d == Dictation::starting || d == Dictation::recording;
    }
    bool expanded() const { return composer.mode() == InputMode::expanded; }
    // The title of the card's header row.
    QString title() const;
};

// The draft: the targeted task's header, the rows, the input and the one-line messages.
ui::View draft(const CardState& card);
// The screenshot button with its key hint; also one of the recording tools.
ui::View capture(const CardState& card);
// The round dictation button of the compact input row and the recording bar.
ui::View smallOrb(const CardState& card);

}  // namespace island::views::card
