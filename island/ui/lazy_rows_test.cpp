#include "island/ui/lazy_rows.h"

#include <gtest/gtest.h>

#include "island/support/clock.h"
#include "island/ui/inspect.h"
#include "island/ui/pointer.h"
#include "island/ui/scroll.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

constexpr int lazyCount = 10000;
constexpr double lazyEstimate = 20;

// Rows of the estimated height but for every hundredth, which is taller than said.
View lazyRow(int i) {
    return Text(QStringLiteral("row %1").arg(i)).frame({.height = i % 100 == 99 ? 50 : lazyEstimate});
}

View lazyColumn(
    int count,
    RowHeights heights = [](std::optional<double>) { return std::vector<double>(lazyCount, lazyEstimate); }) {
    return LazyRows({.spacing = 0, .reach = 100}, count, std::move(heights), lazyRow).id("rows");
}

struct LazyShown {
    Tree tree;
    ManualClock clock;
    PointerInput pointer{tree, clock};
    explicit LazyShown(View content) {
        tree.setClock(clock);
        tree.update(ScrollView({.showsIndicators = false}, std::move(content)).frame(300, 200), {300, 200});
    }
    void scroll(double by) {
        pointer.wheel({150, 100}, WheelEvent{.pixelDelta = {0, -by}, .phase = Qt::NoScrollPhase});
        tree.refresh();
    }
    bool shows(int i) { return bool(Inspection(tree).findText(QStringLiteral("row %1").arg(i))); }
    double height() { return Inspection(tree).findId("rows")->layoutFrame().height(); }
};

TEST(LazyRows, BuildsTheRowsNearWhatShowsBeforeItIsDrawnAndStandsAsTallAsAllOfThem) {
    const long before = builtLazyRows();
    LazyShown shown(lazyColumn(lazyCount));
    const long first = builtLazyRows() - before;
    EXPECT_TRUE(shown.shows(0));
    EXPECT_FALSE(shown.shows(20)) << "200 points shown, 100 built past them";
    EXPECT_GE(first, 15);
    EXPECT_LE(first, 20);
    EXPECT_DOUBLE_EQ(shown.height(), lazyCount * lazyEstimate)
        << "every row there, at its estimate until built";

    // Within half the reach nothing is built again; a throw far down builds the rows there in the same pass.
    const long settled = builtLazyRows();
    shown.scroll(40);
    EXPECT_EQ(builtLazyRows(), settled);
    shown.scroll(5000 * lazyEstimate);
    EXPECT_TRUE(shown.shows(5002));
    EXPECT_FALSE(shown.shows(0)) << "the rows left behind are let go";
    EXPECT_LE(builtLazyRows() - settled, 25);
}

TEST(LazyRows, ABuiltRowTakesItsOwnHeight) {
    LazyShown shown(lazyColumn(lazyCount));
    // Rows 0-14 built, row 99 not: the column is as estimated.
    EXPECT_DOUBLE_EQ(shown.height(), lazyCount * lazyEstimate);
    shown.scroll(90 * lazyEstimate);
    ASSERT_TRUE(shown.shows(99));
    EXPECT_DOUBLE_EQ(shown.height(), lazyCount * lazyEstimate + 30) << "row 99 is 50 points, not 20";
}

TEST(LazyRows, AColumnThatLostRowsBuildsTheRowsItStillHas) {
    LazyShown shown(lazyColumn(lazyCount));
    shown.scroll(5000 * lazyEstimate);
    ASSERT_TRUE(shown.shows(5002));
    // The same column with 100 rows: the rows it had built lie past its end, and those it has now show.
    shown.tree.update(ScrollView({.showsIndicators = false}, lazyColumn(100)).frame(300, 200), {300, 200});
    EXPECT_FALSE(shown.shows(5002));
    EXPECT_DOUBLE_EQ(shown.height(), 100 * lazyEstimate + 30);
    EXPECT_TRUE(shown.shows(99));
}

TEST(LazyRows, BuildsNothingOutOfView) {
    const long before = builtLazyRows();
    LazyShown shown(
        VStack({.spacing = 0}, {View(Color::clear()).frame({.height = 1000}), lazyColumn(lazyCount)}));
    EXPECT_EQ(builtLazyRows(), before) << "1000 points below the view";
    shown.scroll(900);
    EXPECT_TRUE(shown.shows(0));
    EXPECT_FALSE(shown.shows(lazyCount - 1));
}

}  // namespace
}  // namespace island::ui
