#pragma once

// A column of many rows that builds only those near what shows: in a transcript's scroll view, a list of
// ten thousand items costs what a screenful does, on showing and on scrolling.

#include <functional>
#include <optional>
#include <vector>

#include "island/ui/view.h"

namespace island::ui {

struct LazyRowsOptions {
    HorizontalAlignment alignment = HorizontalAlignment::leading;
    double spacing = 0;
    // How far past what shows rows are built, in points: a scroll shorter than half of it shows built rows
    // and builds nothing.
    double reach = 480;
};

// The rows' heights for the column's width (none until it is laid out), one for each row.
using RowHeights = std::function<std::vector<double>(std::optional<double> width)>;

// `count` rows, one under the other, of which only those within `options.reach` of the part that shows (in
// the window and every scroll view around it) are built, with `row(index)`; the others stand as room of the
// height `heights` gives them, so the column is as tall as all its rows and any of them can be scrolled to.
// A row built takes its own height. The rows are made before the pass that found them in view is drawn.
View LazyRows(LazyRowsOptions options, int count, RowHeights heights, std::function<View(int)> row);

// How many rows the LazyRows of a tree built in all (tests count them).
long builtLazyRows();

}  // namespace island::ui
