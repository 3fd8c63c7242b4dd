#pragma once

// The ask cards: when a task waits for the user's answer, the island card shows the task's ask instead of
// the draft, with a header to switch among the waiting tasks and dismiss them, and the answer body: a
// permission request's options or a run of questions. The views read the Composer's asks part, the island
// part and the links part from the environment (composer_environment.h), and the Store's index for titles
// (store_environment.h), and act through them.
//
// An answer is given on a card and stays bound to it: a click, a digit or Return sends that card's session
// and request, never whichever card shows by the time it goes. While the Composer answers a card, its
// buttons and keys do nothing; an answer the server refused shows why on the card when it comes back.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "island/composer/composer_types.h"
#include "island/ui/view.h"

namespace island::views {

// The card of one waiting task: the header (or the list of waiting tasks) over the answer body, made from
// the Composer's parts in the environment; the tasks' titles come from the Store's index there.
ui::View AskCard(Ask ask);

// What the card shows and does, as AskCard reads it from the Composer.
struct AskCardModel {
    Ask ask;
    // The tasks that wait, in card order, read once for the whole card.
    std::vector<SessionKey> waiting;
    std::function<QString(const SessionKey&)> title;
    // The list of waiting tasks is open (it shows only while several wait).
    bool listed = false;
    // The island has the keyboard: Esc closes it, else the global Ctrl+Esc.
    bool keyed = false;
    // Dismisses one task's asks, or all of them.
    std::function<void(std::optional<SessionKey>)> dismiss;
    // Opens or closes the list, first showing the given task's ask, if any.
    std::function<void(bool, std::optional<SessionKey>)> list;
    std::function<void(const SessionKey&)> openInApp;
};
ui::View AskCardLayout(AskCardModel model);

// The stacked edges under the card that hint at `count` further waiting tasks (two at most).
ui::View AskPeeks(int count);
// The peeks as the island card places them under itself: while an ask card shows and other tasks wait too,
// unless dictation records or a confirmation flashes; faded out while the list of waiting tasks is open.
// Reads the asks, voice and draft parts from the environment.
ui::View CardPeeks();

// The scrolling holder of the card's answer body, as tall as the body up to 420 points, with the reason of
// a refused answer under it.
ui::View AskBody(Ask ask);

// The tool and what it works on, the command on request, and one button per option.
ui::View PermissionBody(Ask ask);

// How many of a question's options are built: `first` at first, `step` more whenever the body's scroll comes
// within `ahead` points of the end of what is built.
struct QuestionRows {
    std::size_t first = 40;
    std::size_t step = 40;
    double ahead = 240;
};
inline constexpr QuestionRows questionRows{};

// One question at a time: options to pick (the first `optionRows` of them built), a typed answer, Back, Skip
// and Next or Send.
ui::View QuestionsBody(Ask ask, std::size_t optionRows = questionRows.first);

// The title of the card when several tasks wait: the shown task's title and how many more wait.
ui::View WaitingSwitch(QString title, int more, bool open, std::function<void()> toggle);

// One row of the list of waiting tasks.
ui::View WaitingRow(QString title, bool current, std::function<void()> pick, std::function<void()> openInApp);

// A small text button of the header.
ui::View DismissButton(QString label, QString help, std::function<void()> action);

// The fill behind answer rows: a rounded rectangle that brightens under the pointer, and more when `on`.
ui::View itemFill(ui::View content, bool on);

}  // namespace island::views
