#include "island/views/menus/menu_layout.h"

#include <gtest/gtest.h>

namespace island::views {
namespace {

TEST(DropPlacement, BelowOrAboveTheButtonAndNeverPastEightPointsFromTheRightEdge) {
    struct Case {
        const char* what;
        QRectF button;
        bool upward;
        DropPlacement placed;
    };
    const QSizeF area(520, 400);
    const Case cases[] = {
        {"below, at the button's left less 6", QRectF(100, 40, 80, 20), false, {328, 94, 66, false}},
        {"above, its bottom 6 over the button", QRectF(100, 300, 80, 20), true, {288, 94, 294, true}},
        // 520 - 240 - 8 = 272: a card that would run past the edge moves left.
        {"near the right edge", QRectF(400, 40, 80, 20), false, {328, 272, 66, false}},
        {"at the clamp exactly", QRectF(278, 40, 80, 20), false, {328, 272, 66, false}},
        {"just left of the clamp", QRectF(277, 40, 80, 20), false, {328, 271, 66, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(dropPlacement(area, c.button, c.upward), c.placed) << c.what;
}

TEST(EffortCard, LevelWithTheRowMovedUpToFitAndNeverAboveTheModelCard) {
    struct Case {
        const char* what;
        double limit;
        int efforts;
        double rowTop;
        double top;
    };
    const Case cases[] = {
        {"room below: level with the row", 260, 3, 40, 40},
        // 260 - 8 - 26 * 3 = 174: a low row's card is lifted until its bottom meets the limit.
        {"low row: lifted", 260, 3, 200, 174},
        {"no top recorded yet", 260, 3, 0, 0},
        // 120 - 8 - 26 * 6 = -44: the estimate would lift it above the model card's top.
        {"more efforts than fit: at the card's top", 120, 6, 80, 0},
        {"limit exactly the efforts", 8 + 26 * 4, 4, 60, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(effortCardTop(c.limit, c.efforts, c.rowTop), c.top) << c.what;
}

}  // namespace
}  // namespace island::views
