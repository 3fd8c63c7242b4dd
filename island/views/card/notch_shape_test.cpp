#include "island/views/card/notch_shape.h"

#include <gtest/gtest.h>

#include "island/ui/tree.h"

namespace island::views {
namespace {

const WallTime reference(std::chrono::seconds(978'307'200));

// Draws `view` on a black 200 x 100 canvas at scale 1.
QImage draw(const ui::View& view, const ui::Environment& environment = {}) {
    ui::Tree tree;
    tree.update(ui::ZStack({ui::Color::black(), view}), {200, 100}, environment);
    return tree.render(1);
}

TEST(NotchShape, HangsABodyTwentyFourPointsNarrowerFromEarsThatFlareToTheTopEdge) {
    const QPainterPath path = NotchShape(20, true).path(QRectF(0, 0, 200, 100));
    // The ears meet the top edge at both corners; the body's sides stand 12 points in.
    EXPECT_TRUE(path.contains(QPointF(100, 1)));
    EXPECT_TRUE(path.contains(QPointF(13, 50)));
    EXPECT_FALSE(path.contains(QPointF(11, 50)));
    EXPECT_TRUE(path.contains(QPointF(187, 50)));
    EXPECT_FALSE(path.contains(QPointF(189, 50)));
    // Half a point under the top the left ear is already 4.4 points in; six points down, 11 (concave).
    EXPECT_TRUE(path.contains(QPointF(5, 0.5)));
    EXPECT_FALSE(path.contains(QPointF(2, 6)));
    // The bottom corners are rounded: the square corner of the body is left out.
    EXPECT_FALSE(path.contains(QPointF(13, 99)));
    EXPECT_TRUE(path.contains(QPointF(40, 99)));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 200, 100));
}

TEST(NotchShape, ARadiusOfZeroGivesSquareCorners) {
    const QPainterPath path = NotchShape(0, true).path(QRectF(0, 0, 200, 100));
    EXPECT_TRUE(path.contains(QPointF(12.5, 99.5)));
    EXPECT_TRUE(path.contains(QPointF(187.5, 99.5)));
}

TEST(NotchShape, AnOpenOutlineStrokesNoLineAlongTheTopButFillsLikeAClosedOne) {
    const QImage open = draw(NotchShape(20, false).stroke(ui::Color::white(), 2));
    const QImage closed = draw(NotchShape(20, true).stroke(ui::Color::white(), 2));
    EXPECT_EQ(qRed(open.pixel(100, 0)), 0) << "no line along the top edge";
    EXPECT_GT(qRed(closed.pixel(100, 0)), 100);
    EXPECT_GT(qRed(open.pixel(12, 50)), 100) << "the sides are stroked";
    EXPECT_EQ(draw(NotchShape(20, false).fill(ui::Color::white())),
              draw(NotchShape(20, true).fill(ui::Color::white())));
}

TEST(NotchShape, HasNoNumbersToAnimateSoANewRadiusSnaps) {
    EXPECT_FALSE(ui::Shape(NotchShape(20, true)).animatableData().has_value());
}

TEST(Shimmer, PhaseFollowsTheWallClockFromTheReferenceDate) {
    EXPECT_DOUBLE_EQ(shimmerPhase(reference, 1.4), 0);
    EXPECT_NEAR(shimmerPhase(reference + std::chrono::milliseconds(700), 1.4), 0.5, 1e-9);
    EXPECT_NEAR(shimmerPhase(reference + std::chrono::milliseconds(1400 * 1000 + 350), 1.4), 0.25, 1e-9);
    EXPECT_NEAR(shimmerPhase(reference - std::chrono::milliseconds(350), 1.4), 0.75, 1e-9);
}

TEST(Shimmer, MaskIsHalfOpaqueWithAFullBandCentredAtTwicePhaseLessAHalf) {
    const ui::LinearGradient mask = shimmerMask(0.5);
    EXPECT_EQ(mask.startPoint, (ui::UnitPoint{0, 0}));
    EXPECT_EQ(mask.endPoint, (ui::UnitPoint{1, 0}));
    ASSERT_EQ(mask.stops.size(), 3u);
    EXPECT_EQ(mask.stops[1].location, 0.5);
    EXPECT_EQ(mask.stops[0].color, ui::Color::black().opacity(0.5));
    // Drawn: a white view at phase 0.5 is full at its centre and half at both sides.
    ui::Tree tree;
    tree.update(ui::ZStack({ui::Color::black(), ui::View(ui::Color::white()).mask(ui::View(mask))}),
                {200, 100});
    const QImage image = tree.render(1);
    EXPECT_GT(qRed(image.pixel(100, 50)), 245);
    EXPECT_NEAR(qRed(image.pixel(5, 50)), 128, 6);
    EXPECT_NEAR(qRed(image.pixel(195, 50)), 128, 6);
}

TEST(Shimmer, OffOrUnderReduceMotionLeavesTheViewAsItWas) {
    const ui::View plain = ui::Color::white();
    EXPECT_EQ(shimmer(plain, false, 1.4).node(), plain.node()) << "the very same view";
    ui::Environment still;
    still.set<ui::ReduceMotion>(true);
    EXPECT_EQ(draw(shimmer(plain, true, 1.4), still), draw(plain));
}

TEST(Shimmer, SweepsOnTheClockAndFreezesWhileTheIslandIsOffScreen) {
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "off screen" : "on screen");
        ManualClock clock;
        ui::Tree tree;
        tree.setClock(clock);
        tree.setOnStateChange([&] { tree.refresh(); });
        ui::Environment environment;
        environment.set<ui::MotionPaused>(paused);
        tree.update(ui::ZStack({ui::Color::black(), shimmer(ui::Color::white(), true, 1.4)}), {200, 20},
                    environment);
        const QImage first = tree.render(1);
        // Half opacity wherever the band is not.
        int half = 0;
        for (int x = 0; x < 200; ++x) half += std::abs(qRed(first.pixel(x, 10)) - 128) < 8;
        EXPECT_GT(half, 20);
        clock.advance(std::chrono::milliseconds(300));
        EXPECT_EQ(tree.render(1) != first, !paused);
    }
}

}  // namespace
}  // namespace island::views
