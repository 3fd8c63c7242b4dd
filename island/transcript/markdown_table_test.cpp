/*
 * Exercises the table layout without a view: callbacks with fixed natural sizes stand in for
 * cells, so each expected width, height and frame can be worked out by hand. The first tests cover
 * cell look-up, the sharing of width, wrapping and the order of frames. The later ones compare a
 * ragged table with the same table padded to a full grid, count the questions asked of its cells,
 * and check the limits that `of` applies.
 */
#include "island/transcript/markdown_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace island::transcript {
namespace {

// Cells whose natural width is given; offered a narrower width, a cell wraps into more lines of 20 pt.
TableLayout::CellSize cellsOf(std::vector<std::vector<double>> natural) {
    // The widths are captured by copy, so the callback may outlive the argument. A cell that wants
    // 400 and is offered 150 needs 2.67 lines, rounded up to 3, and is 60 high.
    return [natural](std::size_t r, std::size_t c, std::optional<double> width) {
        double want = natural[r][c];
        if (!width || *width >= want) return TableSize{want, 20};
        return TableSize{*width, 20 * std::ceil(want / *width)};
    };
}

TEST(MarkdownTable, ColumnsAndCells) {
    TableRows rows{{"a", "b", "c"}, {"1"}, {}};
    EXPECT_EQ(tableColumns(rows), 3u);
    EXPECT_EQ(tableColumns({}), 0u);
    EXPECT_EQ(tableCell(rows, 1, 0), "1");
    EXPECT_EQ(tableCell(rows, 1, 2), "");
    // Row 2 exists but holds no cells, so even its first column is past its end.
    EXPECT_EQ(tableCell(rows, 2, 0), "");
}

TEST(MarkdownTable, Widths) {
    struct Case {
        const char* name;
        std::vector<double> natural;
        std::optional<double> proposal;
        std::optional<double> available;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {"narrow columns keep their natural widths", {30, 40, 50}, 600, {}, {30, 40, 50}},
        {"the long column gets what the short ones leave", {30, 40, 900}, 600, {}, {30, 40, 530}},
        {"two long columns share it", {30, 800, 900}, 600, {}, {30, 285, 285}},
        {"none is squeezed below the narrowest", {300, 300, 300}, 180, {}, {72, 72, 72}},
        {"unless its text is narrower still", {300, 300, 70}, 150, {}, {72, 72, 70}},
        {"without a proposal the available width counts", {30, 40, 900}, {}, 300, {30, 40, 230}},
        {"before the width is known every column is natural", {30, 40, 900}, {}, {}, {30, 40, 900}},
    };
    for (const Case& c : cases) {
        // The available width goes into the layout and the proposal into `measure`, which lets the
        // cases show that the first counts only without the second. `lengths` stays empty, so the
        // single row is full.
        TableLayout layout{c.natural.size(), 1, c.available, 72};
        auto m = layout.measure(c.proposal, c.natural.size(), cellsOf({c.natural}));
        EXPECT_EQ(m.widths, c.widths) << c.name;
    }
}

TEST(MarkdownTable, SqueezedColumnsUseTheNarrowestWhenLarger) {
    // Share 50 of a 150 width for three wide columns: each keeps 72 and the table is wider than the view.
    TableLayout layout{3, 1, 150, 72};
    auto cells = cellsOf({{300, 300, 300}});
    EXPECT_EQ(layout.measure(std::nullopt, 3, cells).widths, (std::vector<double>{72, 72, 72}));
    // Three columns of 72 make 216; text of 300 in 72 takes 5 lines of 20, which makes 100.
    EXPECT_EQ(layout.sizeThatFits(std::nullopt, 3, cells), (TableSize{216, 100}));
}

TEST(MarkdownTable, HeightsWrapToTheColumnWidth) {
    TableLayout layout{2, 2, std::nullopt, 72};
    // The share of 200 is 100 each: the first column settles at 50 and leaves 150 for the second,
    // whose natural width is 400, the larger of its two cells. There 400 wraps into 3 lines and
    // 100 stays on one.
    auto m = layout.measure(200, 4, cellsOf({{50, 400}, {50, 100}}));
    EXPECT_EQ(m.widths, (std::vector<double>{50, 150}));
    EXPECT_EQ(m.heights, (std::vector<double>{60, 20}));
}

TEST(MarkdownTable, NothingToMeasure) {
    auto cells = cellsOf({{10, 10}});
    // No columns, no rows, then too few cells: each returns before the callback is asked, so its
    // single row of sizes need not match these layouts.
    EXPECT_TRUE(TableLayout({0, 1}).measure(100, 0, cells).widths.empty());
    EXPECT_TRUE(TableLayout({2, 0}).measure(100, 0, cells).widths.empty());
    EXPECT_TRUE(TableLayout({2, 1}).measure(100, 1, cells).widths.empty());  // fewer cells than the grid
}

TEST(MarkdownTable, PlacesCellsThenHairlines) {
    TableLayout layout{2, 2, std::nullopt, 72};
    auto cells = cellsOf({{40, 60}, {40, 60}});
    TableFrame bounds{10, 5, 100, 40};
    // Six subviews are four cells, one vertical hairline and one horizontal. The first column ends
    // at 10 + 40 = 50 and the first row at 5 + 20 = 25; each line starts half a point before that
    // and spans the bounds.
    auto frames = layout.place(bounds, 100, 6, cells);
    EXPECT_EQ(frames, (std::vector<TableFrame>{{10, 5, 40, 20},
                                               {50, 5, 60, 20},
                                               {10, 25, 40, 20},
                                               {50, 25, 60, 20},
                                               {49.5, 5, 1, 40},
                                               {10, 24.5, 100, 1}}));
    // Hairlines are placed only while subviews are left for them.
    EXPECT_EQ(layout.place(bounds, 100, 5, cells).size(), 5u);
    // One row has no horizontal hairline; one column no vertical one.
    EXPECT_EQ(TableLayout({1, 3}).place(bounds, 100, 5, cellsOf({{10}, {10}, {10}})).size(), 5u);
    // Three cells and two hairlines, here and in the single-column case above.
    EXPECT_EQ(TableLayout({3, 1}).place(bounds, 100, 5, cellsOf({{10, 10, 10}})).size(), 5u);
}

// A ragged table's cells: those a row holds have the given natural widths, the empty ones the padding's.
struct RaggedCells {
    std::vector<std::vector<double>> natural;
    double empty = 25;
    // Counts calls of the callback. It is mutable because `size` is const, and so is the object
    // its lambda reaches through `this`.
    mutable std::size_t asked = 0;

    TableLayout::CellSize size() const {
        // The lambda holds `this`, not a copy, so the object must outlive every callback it hands
        // out.
        return [this](std::size_t r, std::size_t c, std::optional<double> width) {
            ++asked;
            const double want = c < natural[r].size() ? natural[r][c] : empty;
            if (!width || *width >= want) return TableSize{want, 20};
            return TableSize{*width, 20 * std::ceil(want / *width)};
        };
    }
};

TEST(MarkdownTable, RaggedRowsMeasureAsTheFullGridAskingOnlyTheirOwnCells) {
    // One wide header over many one-cell rows, some with a long text.
    RaggedCells ragged{{std::vector<double>(40, 30)}};
    // Every seventh row is long, which makes column 0 naturally 400 wide, while the other columns
    // take 30 from the header, more than the 25 of an empty cell.
    for (int r = 0; r < 500; ++r) ragged.natural.push_back({r % 7 == 0 ? 400.0 : 10.0});
    std::vector<std::vector<double>> full = ragged.natural;
    for (auto& row : full) row.resize(40, ragged.empty);
    std::vector<std::size_t> lengths;
    for (const auto& row : ragged.natural) lengths.push_back(row.size());

    const TableLayout layout{40, ragged.natural.size(), std::nullopt, 72, lengths};
    const TableLayout grid{40, full.size(), std::nullopt, 72};
    // Without a width the columns stay natural. At 900 the share is 22.5 and no column fits, so
    // column 0 gets 72 and the others their natural 30; both the sharing and the floor are thus
    // compared with the full grid.
    for (std::optional<double> proposal : {std::optional<double>(), std::optional<double>(900.0)}) {
        // Reset for each proposal, since the bound below is for a single `measure`.
        ragged.asked = 0;
        EXPECT_EQ(layout.measure(proposal, 40 * full.size(), ragged.size()),
                  grid.measure(proposal, 40 * full.size(), cellsOf(full)));
        // Each held cell twice (natural width, then height), and each short row's first empty cell twice.
        EXPECT_LE(ragged.asked, 2 * (40 + 500 + 500));
    }
}

TEST(MarkdownTable, ShowsAtMostSoManyColumnsAndRows) {
    TableRows rows{std::vector<std::string>(100000, "x")};
    // Adds 4999 rows of two cells after the very wide one, so both limits are exceeded.
    rows.resize(5000, {"a", "b"});
    const TableLayout layout = TableLayout::of(rows, 300.0);
    EXPECT_EQ(layout.columns, TableLayout::mostColumns);
    EXPECT_EQ(layout.rows, TableLayout::mostRows);
    EXPECT_EQ(layout.width, 300.0);
    ASSERT_EQ(layout.lengths.size(), TableLayout::mostRows);
    EXPECT_EQ(layout.lengths[0], TableLayout::mostColumns);
    EXPECT_EQ(layout.lengths[1], 2u);

    const TableLayout small = TableLayout::of({{"a", "b"}, {"c"}}, std::nullopt);
    EXPECT_EQ(small.columns, 2u);
    EXPECT_EQ(small.rows, 2u);
    // The short row is recorded as holding one cell, not padded to two.
    EXPECT_EQ(small.lengths, (std::vector<std::size_t>{2, 1}));
}

}  // namespace
}  // namespace island::transcript
