#pragma once

// The task list: a search field over a scrolling list of the tasks the Composer lists, hung below (or
// above) the island card while the list is open. Which tasks are listed, which one is highlighted and what
// picking does are the Composer's; the list follows the target and only tells the keys in its hint.

#include <optional>

#include "island/composer/composer_types.h"
#include "island/ui/view.h"

namespace island::views {

namespace list {
// The list area is this high whatever the number of rows; a row and the gap under it.
constexpr double height = 174;
constexpr double rowHeight = 32;
constexpr double rowGap = 2;
constexpr double rowPitch = rowHeight + rowGap;
// Rows built beyond each edge of the area, so a small scroll shows rows already made.
constexpr int spareRows = 2;
}  // namespace list

// The rows of `count` to build for a list scrolled to `offset`: those in the area and a few beyond it, as
// [first, end).
struct RowWindow {
    int first = 0;
    int end = 0;
    bool operator==(const RowWindow&) const = default;
};
RowWindow rowWindow(int count, double offset);

// The search row: the field bound to `search`, with its placeholder and the keys' hint.
ui::View TaskSearchRow(ui::Binding<QString> search, std::optional<ui::Binding<bool>> focused);
// The panel: the search row over the list area, exactly 174 points high whatever it holds, with "No tasks"
// in its centre when `empty`.
ui::View TaskListPanel(ui::View searchRow, ui::View area, bool empty);

// The list: `focus` is the island card's focused field (the search field has focus while it holds
// `Field::search`). It reads the Composer's targets and the Store's index, activity, pull-request marks and
// bots from the environment. Only the rows in view (and a few more) are made, so the cost of a key or a
// frame does not grow with the number of tasks.
ui::View SessionList(ui::State<std::optional<Field>> focus);

}  // namespace island::views
