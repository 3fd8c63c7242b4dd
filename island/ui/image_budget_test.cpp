// The budget of decoded pictures: what it keeps, in which order it lets them go, and what a drawing asks of
// a decoding.
#include "island/ui/image_budget.h"

#include <gtest/gtest.h>

namespace island::ui {
namespace {

QImage pixels(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    return image;
}
constexpr std::size_t tile = 16 * 16 * 4;  // the bytes of one 16-pixel square

TEST(ImageBudget, TheLeastRecentlyDrawnGoFirstWhenANewPictureWouldPassTheBudget) {
    ImageBudget budget(3 * tile);
    auto a = budget.keep("a", pixels(16));
    auto b = budget.keep("b", pixels(16));
    auto c = budget.keep("c", pixels(16));
    a->drawn();  // b is now the least recently drawn, though a was kept first
    auto d = budget.keep("d", pixels(16));
    EXPECT_TRUE(b->pixels().isNull());
    EXPECT_EQ(b->size(), QSize(16, 16)) << "its size stays for the view's layout";
    for (const auto& kept : {a, c, d}) EXPECT_FALSE(kept->pixels().isNull());
    EXPECT_EQ(budget.bytes(), 3 * tile);
    EXPECT_EQ(budget.count(), 3u);
    EXPECT_FALSE(budget.find("b")) << "what went is not found";

    // One large picture takes the room of several.
    auto large = budget.keep("large", pixels(27));  // 2.85 tiles
    EXPECT_EQ(budget.count(), 1u);
    for (const auto& gone : {a, c, d}) EXPECT_TRUE(gone->pixels().isNull());
    // One larger than the whole budget stays alone: a view must draw something.
    auto huge = budget.keep("huge", pixels(64));
    EXPECT_FALSE(huge->pixels().isNull());
    EXPECT_TRUE(large->pixels().isNull());
    EXPECT_EQ(budget.count(), 1u);
    // Drawing what went does nothing to the budget.
    a->drawn();
    EXPECT_EQ(budget.count(), 1u);
}

TEST(ImageBudget, ReleasingAllLeavesNoPixelsAndTheBudgetEmpty) {
    ImageBudget budget;
    std::vector<std::shared_ptr<const DecodedImage>> held;
    for (int i = 0; i < 20; ++i) held.push_back(budget.keep(QString::number(i), pixels(64)));
    budget.releaseAll();
    EXPECT_EQ(budget.bytes(), 0u);
    EXPECT_EQ(budget.count(), 0u);
    for (const auto& image : held) {
        EXPECT_TRUE(image->pixels().isNull());
        EXPECT_EQ(image->size(), QSize(64, 64));
    }
    // A budget that went leaves what views still hold drawable and harmless.
    std::shared_ptr<const DecodedImage> outlived;
    {
        ImageBudget gone;
        outlived = gone.keep("x", pixels(8));
    }
    outlived->drawn();
    EXPECT_FALSE(outlived->pixels().isNull());
}

TEST(ImageBudget, FindsADecodingThatServesTheDrawingOrTheLastDrawn) {
    ImageBudget budget;
    auto small = budget.keep("a", pixels(40));
    auto large = budget.keep("a", pixels(160));
    budget.keep("b", pixels(80));
    EXPECT_EQ(budget.find("a", {40, 40}), small);
    EXPECT_EQ(budget.find("a", {150, 150}), large);
    EXPECT_FALSE(budget.find("a", {80, 80})) << "40 is too small for 80, 160 twice as large";
    EXPECT_EQ(budget.find("a"), large) << "kept last";
    small->drawn();
    EXPECT_EQ(budget.find("a"), small) << "drawn last";
    EXPECT_FALSE(budget.find("c"));
}

TEST(ImageBudget, WhatADrawingAsksOfADecoding) {
    struct Case {
        QSize decoded, wanted;
        bool serves;
    };
    const Case cases[] = {
        {{80, 40}, {80, 40}, true},  {{80, 40}, {79, 41}, true},  // a pixel of rounding
        {{80, 40}, {88, 44}, false}, {{80, 40}, {60, 30}, true},  // up to half as large again
        {{80, 40}, {40, 20}, false}, {{0, 0}, {10, 10}, false},   // nothing serves an empty picture
        {{80, 40}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(servesDrawing(c.decoded, c.wanted), c.serves)
            << c.decoded.width() << "x" << c.decoded.height() << " for " << c.wanted.width() << "x"
            << c.wanted.height();
    }

    // The pixels of a 5500-pixel square drawn in 44.3 points at two pixels a point; of a small picture drawn
    // larger than it is; of a wide one filling a square.
    EXPECT_EQ(drawnPixels({5500, 5500}, {88.6, 88.6}), QSize(89, 89));
    EXPECT_EQ(drawnPixels({30, 20}, {300, 200}), QSize(30, 20));
    EXPECT_EQ(drawnPixels({4000, 1000}, {400, 100}), QSize(400, 100));
    EXPECT_EQ(drawnPixels({4000, 1000}, {0, 0}), QSize());
}

}  // namespace
}  // namespace island::ui
