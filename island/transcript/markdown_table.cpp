/*
 * Turns the cells of a table into a grid by arithmetic alone, asking a callback for the size of
 * each cell. `TableLayout::of` records how much of the data is shown, and `measure` settles the
 * column widths first and the row heights from them. `sizeThatFits` and `place` each run `measure`
 * afresh and keep nothing, so the two agree only when given the same proposal, a sufficient cell
 * count and a callback that answers alike.
 */
#include "island/transcript/markdown_table.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace island::transcript {

std::size_t tableColumns(const TableRows& rows) {
    std::size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    return columns;
}

// Only `column` is checked; `row` must be below `rows.size()`. The static string lets a missing
// cell be returned by reference without dangling, while a reference to a held cell lasts only as
// long as `rows` keeps it.
const std::string& tableCell(const TableRows& rows, std::size_t row, std::size_t column) {
    static const std::string empty;
    return column < rows[row].size() ? rows[row][column] : empty;
}

TableLayout TableLayout::of(const TableRows& rows, std::optional<double> width, double narrowest,
                            std::size_t most) {
    TableLayout layout{0, std::min(rows.size(), most), width, narrowest, {}};
    layout.lengths.reserve(layout.rows);
    for (std::size_t r = 0; r < layout.rows; ++r) {
        layout.lengths.push_back(std::min(rows[r].size(), mostColumns));
        // Only the rows shown count here: a wider row past `most` adds no column.
        layout.columns = std::max(layout.columns, layout.lengths.back());
    }
    return layout;
}

TableLayout::Measure TableLayout::measure(std::optional<double> proposedWidth, std::size_t cells,
                                          const CellSize& size) const {
    if (columns == 0 || rows == 0 || cells < rows * columns) return {};
    // A row without an entry in `lengths` counts as full, and a longer entry is cut to `columns`,
    // so indices below the held count stay inside the vectors.
    auto length = [&](std::size_t r) { return r < lengths.size() ? std::min(lengths[r], columns) : columns; };
    std::vector<double> natural(columns, 0);
    // The widest empty cell of the rows that hold exactly n cells, then of those that hold at most n: the
    // empty cells of column c are those of rows shorter than c + 1.
    std::vector<double> emptyFrom(columns, 0);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t held = length(r);
        for (std::size_t c = 0; c < held; ++c)
            natural[c] = std::max(natural[c], size(r, c, std::nullopt).width);
        if (held < columns) emptyFrom[held] = std::max(emptyFrom[held], size(r, held, std::nullopt).width);
    }
    for (std::size_t c = 0; c < columns; ++c) {
        if (c > 0) emptyFrom[c] = std::max(emptyFrom[c], emptyFrom[c - 1]);
        natural[c] = std::max(natural[c], emptyFrom[c]);
    }

    // With no width at all the share is infinite, so every column fits in the first round and
    // keeps its natural width.
    double fill = proposedWidth ? *proposedWidth : width ? *width : std::numeric_limits<double>::infinity();
    std::vector<double> widths(columns, 0);
    std::vector<std::size_t> left(columns);
    std::iota(left.begin(), left.end(), 0);
    // Each round settles the columns that fit an equal share and offers what they leave to the
    // others. Naturals 30, 40 and 900 in 600: the share is 200, two columns settle, and the third
    // is offered 530. A round that settles none ends the loop.
    while (!left.empty()) {
        double share = fill / double(left.size());
        std::vector<std::size_t> rest;
        double fitted = 0;
        for (std::size_t c : left) {
            if (natural[c] <= share) {
                widths[c] = natural[c];
                fitted += natural[c];
            } else {
                rest.push_back(c);
            }
        }
        if (rest.size() == left.size()) {
            // Naturals 300, 300 and 70 in 150 with a `narrowest` of 72: the share is 50, and the
            // widths become 72, 72 and 70.
            for (std::size_t c : left) widths[c] = std::max(share, std::min(natural[c], narrowest));
            break;
        }
        fill -= fitted;
        left = std::move(rest);
    }

    std::vector<double> heights(rows, 0);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t held = length(r);
        for (std::size_t c = 0; c < held; ++c)
            heights[r] = std::max(heights[r], size(r, c, widths[c]).height);
        if (held < columns) heights[r] = std::max(heights[r], size(r, held, widths[held]).height);
    }
    return {std::move(widths), std::move(heights)};
}

TableSize TableLayout::sizeThatFits(std::optional<double> proposedWidth, std::size_t cells,
                                    const CellSize& size) const {
    Measure m = measure(proposedWidth, cells, size);
    return {std::accumulate(m.widths.begin(), m.widths.end(), 0.0),
            std::accumulate(m.heights.begin(), m.heights.end(), 0.0)};
}

std::vector<TableFrame> TableLayout::place(const TableFrame& bounds, std::optional<double> proposedWidth,
                                           std::size_t subviews, const CellSize& size) const {
    Measure m = measure(proposedWidth, subviews, size);
    std::vector<TableFrame> frames;
    // `measure` gives nothing when there are too few subviews, and the loops below would then read
    // past its empty vectors.
    if (m.widths.empty()) return frames;
    double y = bounds.y;
    for (std::size_t r = 0; r < rows; ++r) {
        double x = bounds.x;
        for (std::size_t c = 0; c < columns; ++c) {
            frames.push_back({x, y, m.widths[c], m.heights[r]});
            x += m.widths[c];
        }
        y += m.heights[r];
    }
    double x = bounds.x;
    // Inner boundaries only, hence `c + 1`. A line is 1 wide and centred on its boundary: one at x
    // = 50 runs from 49.5 to 50.5.
    for (std::size_t c = 0; c + 1 < columns && frames.size() < subviews; ++c) {
        x += m.widths[c];
        frames.push_back({x - 0.5, bounds.y, 1, bounds.height});
    }
    y = bounds.y;
    for (std::size_t r = 0; r + 1 < rows && frames.size() < subviews; ++r) {
        y += m.heights[r];
        frames.push_back({bounds.x, y - 0.5, bounds.width, 1});
    }
    return frames;
}

}  // namespace island::transcript
