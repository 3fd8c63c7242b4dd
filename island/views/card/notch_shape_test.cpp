#include "island/views/card/notch_shape.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "island/testing/image_gap.h"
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

TEST(Shimmer, TicksDrawTheBandAloneAndLookAsAWholeDrawingThroughTheSweep) {
    ManualClock clock(reference + std::chrono::milliseconds(5));
    ui::Tree tree;
    tree.setClock(clock);
    const QSizeF size(240, 24);
    tree.update(
        ui::ZStack({ui::Color::blue(), shimmer(ui::Text("Reading the parser's tests")
                                                   .font(ui::Font::system(13, ui::Font::Weight::semibold))
                                                   .foregroundStyle(ui::Color::white(1, 0.7)),
                                               true, 1.4)}),
        size, ui::Environment());
    QImage frame = tree.render(2).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect whole(QPoint(0, 0), frame.size());
    int idle = 0, partial = 0;
    // A sweep and a half of 33 ms ticks, the last across the period's end.
    for (int tick = 0; tick < 64; ++tick) {
        clock.advance(std::chrono::milliseconds(33));
        tree.refresh();
        const QRegion painted = tree.paintDamage(frame, 2);
        if (painted.isEmpty()) ++idle;
        // The band is 0.3 of the width; with where it was, and the stroke's margin, under half of it.
        if (!painted.isEmpty() && painted.boundingRect().width() < whole.width() / 2) ++partial;
        SCOPED_TRACE(testing::Message() << "tick " << tick << ", phase " << shimmerPhase(clock.now(), 1.4));
        // A gradient's colours are stepped along each row from where its drawing starts, so a band drawn from
        // another edge may round a level apart.
        EXPECT_LE(largestChannelGap(frame, tree.render(2)), 2)
            << "the ticks drawn one after another look as the whole drawn at once";
    }
    EXPECT_GT(idle, 10) << "nothing is drawn while the band is beyond the text";
    EXPECT_GT(partial, 20) << "a tick draws the band where it was and is, not the whole text";
}

TEST(Shimmer, ChangesWhereTheBandWasAndIsAlone) {
    const QSizeF size(100, 10);
    struct Case {
        double from, to;
        QRectF changed;
    };
    const Case cases[] = {
        // Centred at unit x 0.5: the band spans 0.35 to 0.65 of the width, with a point of slack each side.
        {0.5, 0.5, QRectF(34, 0, 32, 10)},
        {0.5, 0.52, QRectF(34, 0, 36, 10)},
        // Reaching in from the left edge and going out at the right.
        {0.2, 0.22, QRectF(0, 0, 10, 10)},
        {0.8, 0.82, QRectF(94, 0, 6, 10)},
        // Beyond the view on either side at both ends of the tick, across the period's end too.
        {0.1, 0.12, QRectF()},
        {0.99, 0.01, QRectF()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        const QRectF changed = shimmerChange(size, c.from, c.to);
        EXPECT_NEAR(changed.left(), c.changed.left(), 1e-9);
        EXPECT_NEAR(changed.right(), c.changed.right(), 1e-9);
        EXPECT_EQ(changed.height(), c.changed.height());
    }
}

}  // namespace
}  // namespace island::views
