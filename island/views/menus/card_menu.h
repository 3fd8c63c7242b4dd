#pragma once

// What wraps the island card's face: files dropped on it become rows, a short elastic pulse plays when the
// layout or the transcript is switched, the context menu sets placement, layout and transcript and quits,
// and the picks of a new session load whenever the connected servers change.

#include <QList>
#include <QUrl>
#include <functional>
#include <vector>

#include "island/composer/draft_part.h"
#include "island/composer/island_part.h"
#include "island/composer/picks_part.h"
#include "island/composer/targets_part.h"
#include "island/store/servers_part.h"
#include "island/ui/view.h"

namespace island::views {

// The rows files dropped on the card become, in drop order: one per local file that is a regular file this
// process can read. Folders, FIFOs, sockets, devices, unreadable files and other addresses are left out
// without a word.
std::vector<Row> droppedRows(const QList<QUrl>& urls);

// Appends the rows of the dropped files to the draft and clears the notice (also when nothing was kept);
// answers whether anything was kept, that is whether the drop is taken.
bool dropFiles(DraftPart& draft, IslandPart& island, const QList<QUrl>& urls);

// The card's context menu: "Position" (Top, Bottom), "Layout" (Compact, Expanded), "Show Messages", and
// "Quit Vorn Island", which runs `quit` (the shell's quit guard, which cancels a dictation first).
std::vector<ui::MenuItem> cardMenu(IslandPart& island, std::function<void()> quit);

// The pulse's direction and trigger, kept in the card's state.
struct CardPulse {
    ui::State<bool> grows;
    ui::State<int> pulses;
    // Plays one pulse: a swell to 1.04 when `grow`, a dip to 0.96 otherwise, then a spring back to 1.
    void pulse(bool grow) const;
};

// The servers whose links are connected, in the Store's order: what the picks task follows.
std::vector<QUuid> connectedServers(const ServersPart& servers);

// The parts the wrapping reads and acts on; whoever makes it observes the island part and the servers part.
struct ComposerCardModel {
    IslandPart& island;
    DraftPart& draft;
    TargetsPart& targets;
    PicksPart& picks;
    const ServersPart& servers;
    // A file drag is over the card: it grows and its face shows the drop highlight.
    ui::State<bool> dropping;
    CardPulse pulse;
    std::function<void()> quit;
};

// The card face with its drop target, pulse, context menu and picks task.
ui::View composerCard(ui::View face, const ComposerCardModel& model);

}  // namespace island::views
