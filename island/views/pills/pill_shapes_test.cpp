#include "island/views/pills/pill_shapes.h"

#include <gtest/gtest.h>

#include "island/views/card/notch_shape.h"

namespace island::views {
namespace {

// Whether two outlines fill the same points of a grid over `area`, at half-point offsets.
int differing(const QPainterPath& a, const QPainterPath& b, const QRectF& area) {
    int differ = 0;
    for (double y = area.top() + 0.25; y < area.bottom(); y += 0.5) {
        for (double x = area.left() + 0.25; x < area.right(); x += 0.5) {
            if (a.contains(QPointF(x, y)) != b.contains(QPointF(x, y))) ++differ;
        }
    }
    return differ;
}

TEST(DropNotch, HiddenItFillsThePlainNotchAndOutItHangsADropBelow) {
    const QRectF rect(0, 0, 224, 40);
    const QRectF around = rect.adjusted(-4, -4, 4, 60);
    EXPECT_EQ(differing(DropNotch(0).path(rect), NotchShape(16, true).path(rect), around), 0);

    const QPainterPath out = DropNotch(1).path(rect);
    const double cx = rect.center().x();
    struct Case {
        QPointF point;
        bool inside;
    };
    const Case cases[] = {
        {{cx, 64}, true},                          // the drop's centre, 24 below
        {{cx, 83.5}, true},                        // its bottom
        {{cx, 84.5}, false},                       // past it: the drop reaches 44 points below
        {{cx + 19, 64}, true},                     // its side
        {{cx + 21, 64}, false},                    // beside it
        {{cx, 42}, true},                          // the neck
        {{cx + 20, 41}, true},                     // the neck's flare, outside its fillet
        {{cx + 30, 41}, false},                    // inside the concave fillet
        {{cx + 34, 44}, false}, {{6, 0.5}, true},  // the ear
        {{6, 2}, false},                           // under its curve
    };
    for (const Case& c : cases)
        EXPECT_EQ(out.contains(c.point), c.inside) << c.point.x() << ", " << c.point.y();
    EXPECT_NEAR(out.boundingRect().bottom(), 84, 0.01);
    EXPECT_NEAR(DropNotch(0.5).path(rect).boundingRect().bottom(), 62, 0.01);
}

TEST(FluidPill, TheBeadLeavesTheLeadingCapAndStaysBridgedAtTheEnd) {
    const QRectF tall(0, 0, 240, 40);
    const QPainterPath hidden = FluidPill(0).path(tall);
    EXPECT_NEAR(hidden.boundingRect().left(), 44, 0.01) << "the bead lies within the body's end";

    const QPainterPath out = FluidPill(1).path(tall);
    struct Case {
        QPointF point;
        bool inside;
    };
    const Case tallCases[] = {
        {{20, 20}, true},                      // the bead's centre, 40 - r
        {{0.5, 20}, true},                     // its leading edge at the pill's
        {{39.5, 20}, true}, {{42, 20}, true},  // the thin bridge, 4 points long
        {{42, 1}, false},                      // above the bridge's waist
        {{45, 20}, true},                      // the body
    };
    for (const Case& c : tallCases)
        EXPECT_EQ(out.contains(c.point), c.inside) << c.point.x() << ", " << c.point.y();

    // Twenty points high: r = 10, the bead 24 points from its anchor, still bridged.
    const QPainterPath low = FluidPill(1).path(QRectF(0, 0, 240, 20));
    EXPECT_TRUE(low.contains(QPointF(30, 10)));
    EXPECT_TRUE(low.contains(QPointF(42, 10)));
    EXPECT_FALSE(low.contains(QPointF(15, 10)));
}

TEST(DropHit, CoversTheRectangleAndTheStripUnderItsCentre) {
    const QPainterPath hit = DropHit().path(QRectF(0, 0, 200, 40));
    EXPECT_TRUE(hit.contains(QPointF(5, 5)));
    EXPECT_TRUE(hit.contains(QPointF(100, 83)));
    EXPECT_TRUE(hit.contains(QPointF(81, 60)));
    EXPECT_FALSE(hit.contains(QPointF(79, 60)));
    EXPECT_FALSE(hit.contains(QPointF(100, 85)));
}

}  // namespace
}  // namespace island::views
