/*
 * Checks the draft's row logic on plain data, without building a view. Small builders make text
 * and file rows, and expectations are written as the rows themselves and compared by id.
 */
#include "island/views/draft/draft_rows.h"

#include <gtest/gtest.h>

namespace island::views {
namespace {

Row text(const char* words) {
    return Row::typed(words);
}
Row file(const char* path) {
    Row row = Row::typed("");
    row.file = path;
    return row;
}

// Takes pointers to the test's own rows, so an expected group reads `{&f1, &f2}` and carries the
// very ids rowGroups should return.
std::vector<std::vector<QUuid>> ids(std::initializer_list<std::initializer_list<const Row*>> groups) {
    std::vector<std::vector<QUuid>> out;
    for (const auto& group : groups) {
        out.emplace_back();
        for (const Row* row : group) out.back().push_back(row->id);
    }
    return out;
}

TEST(RowGroups, TextAloneFilesInRunsAPendingShotSplitsNothing) {
    const Row a = text("A"), f1 = file("/f1.png"), f2 = file("/f2.png"), b = text("B"), f3 = file("/f3.png");
    EXPECT_EQ(rowGroups({a, f1, f2, b, f3}), ids({{&a}, {&f1, &f2}, {&b}, {&f3}}));

    // A reserved row starts out pending, so rowGroups skips it and f1 and f2 stay one run.
    Row pending = Row::reserved();
    EXPECT_EQ(rowGroups({f1, pending, f2}), ids({{&f1, &f2}}));
    // Filled with its file, the shot joins the strip.
    pending.pending = false;
    pending.file = "/shot.png";
    EXPECT_EQ(rowGroups({f1, pending, f2}), ids({{&f1, &pending, &f2}}));
    EXPECT_TRUE(rowGroups({}).empty());
    EXPECT_EQ(rowGroups({a, b}), ids({{&a}, {&b}}));
}

TEST(MoveRow, TakesTheTargetsPlaceAndRefusesWhatNamesNoOtherRow) {
    const Row a = text("a"), b = text("b"), c = text("c");
    struct Case {
        const Row* dragged;
        const Row* onto;
        std::vector<const Row*> after;
    };
    // One drag down over two rows, one up over two, and one between neighbours; the last would
    // leave the order unchanged if the row were put before its target.
    const Case cases[] = {
        {&a, &c, {&b, &c, &a}},
        {&c, &a, {&c, &a, &b}},
        {&b, &c, {&a, &c, &b}},
    };
    for (const Case& k : cases) {
        // Each case starts from a fresh copy; copied rows keep their ids, so the pointers to a, b
        // and c still identify them.
        std::vector<Row> rows{a, b, c};
        EXPECT_TRUE(moveRow(rows, rowDragText(k.dragged->id), k.onto->id));
        ASSERT_EQ(rows.size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i].id, k.after[i]->id);
    }
    std::vector<Row> rows{a, b, c};
    // One snapshot serves all the refusals below: any of them that changed the order would break
    // the final comparison.
    const std::vector<Row> before = rows;
    EXPECT_FALSE(moveRow(rows, rowDragText(a.id), a.id)) << "onto itself";
    EXPECT_FALSE(moveRow(rows, QString("some text from another program"), b.id));
    EXPECT_FALSE(moveRow(rows, std::nullopt, b.id));
    EXPECT_FALSE(moveRow(rows, rowDragText(a.id), QUuid::createUuid())) << "a target that left";
    EXPECT_EQ(rows, before);
    EXPECT_EQ(rowDragText(a.id), a.id.toString(QUuid::WithoutBraces).toUpper());
}

// Only the first key follows the setting; the Queue shortcut reads Ctrl+⏎ in each case.
TEST(InputPlaceholder, NamesTheTapKeyAndTheSendKeys) {
    EXPECT_EQ(inputPlaceholder(u"command"), QString::fromUtf8("Super to speak, Ctrl+⏎ Queue, ⏎ Send"));
    EXPECT_EQ(inputPlaceholder(u"option"), QString::fromUtf8("Alt to speak, Ctrl+⏎ Queue, ⏎ Send"));
    EXPECT_EQ(inputPlaceholder(u""), QString::fromUtf8("Ctrl to speak, Ctrl+⏎ Queue, ⏎ Send"));
}

}  // namespace
}  // namespace island::views
