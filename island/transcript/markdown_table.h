#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The data and layout rules of a Markdown table; the view that draws one measures its cells through
// `TableLayout::CellSize` and places them, and the hairlines, where `place` says.
namespace island::transcript {

using TableRows = std::vector<std::vector<std::string>>;

// The number of columns of a table: the most cells of any row (0 for no rows).
std::size_t tableColumns(const TableRows& rows);

// The text of one cell: empty where a row is shorter than the widest.
const std::string& tableCell(const TableRows& rows, std::size_t row, std::size_t column);

struct TableSize {
    double width = 0;
    double height = 0;
    bool operator==(const TableSize&) const = default;
};

struct TableFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const TableFrame&) const = default;
};

// Column widths and row heights of a table. Narrow columns keep their natural width; the wide ones share
// what is left equally, but none is squeezed below `narrowest` (unless its text is narrower still), so a
// table that cannot fit grows wider than the width to fill and scrolls.
//
// The work of a pass follows the cells that exist: a row shorter than the widest holds empty cells, all of
// one size, which is asked of the row's first empty cell alone. A table made with `of` also shows no more
// than `mostColumns` columns and, unless told otherwise, `mostRows` rows, so a megabyte of bars costs what
// a screenful does; a view that builds only the rows in view asks for them all.
struct TableLayout {
    static constexpr std::size_t mostColumns = 64;
    static constexpr std::size_t mostRows = 1000;

    std::size_t columns = 0;
    std::size_t rows = 0;
    std::optional<double> width{};  // the width to fill when the proposal has none
    double narrowest = 72;
    // How many cells each row holds, the others of the row being empty; none given: every row is full.
    std::vector<std::size_t> lengths{};

    // The layout of `rows` as far as it is shown (its first `most` rows), filling `width` when the proposal
    // has none.
    static TableLayout of(const TableRows& rows, std::optional<double> width, double narrowest = 72,
                          std::size_t most = mostRows);

    // The size a cell asks for, offered a width (none: its natural size).
    using CellSize =
        std::function<TableSize(std::size_t row, std::size_t column, std::optional<double> width)>;

    struct Measure {
        std::vector<double> widths;
        std::vector<double> heights;
        bool operator==(const Measure&) const = default;
    };

    // `cells` is how many cell views there are; with fewer than rows × columns nothing is measured.
    Measure measure(std::optional<double> proposedWidth, std::size_t cells, const CellSize& size) const;

    // The sum of the widths and of the heights.
    TableSize sizeThatFits(std::optional<double> proposedWidth, std::size_t cells,
                           const CellSize& size) const;

    // Frames of the subviews in their order: the cells row by row, then the vertical hairlines, then the
    // horizontal ones; `subviews` is how many there are, and only that many frames are given.
    std::vector<TableFrame> place(const TableFrame& bounds, std::optional<double> proposedWidth,
                                  std::size_t subviews, const CellSize& size) const;
};

}  // namespace island::transcript
