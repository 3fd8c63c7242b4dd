/*
 * Paints orbs into a small off-screen image and checks what they keep between frames, not the
 * pixels. The address of the engine shows whether it survived an update, and the shared clocks
 * show how far painting advanced the time. Each test makes its own clocks, so no elapsed time
 * leaks from one test to another.
 */
#include "island/orbs/orb.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace island::orbs {
namespace {

struct Canvas {
    // Has to stay declared before the painter, which takes its address. Members are destroyed in
    // reverse order, so the painter also ends before its image goes.
    QImage image{32, 32, QImage::Format_ARGB32_Premultiplied};
    QPainter painter{&image};
};

TEST(Orb, TheEngineIsBuiltOncePerConfiguration) {
    OrbClocks clocks;
    Canvas canvas;
    Orb orb(OrbState::reasoning, OrbVariant::twins, 16);
    orb.paint(canvas.painter, Qt::white, 1000, false, clocks);
    const OrbEngine* first = orb.engine();
    // Stops here on null, because later comparisons of two null pointers would pass without
    // proving anything.
    ASSERT_NE(first, nullptr);

    orb.update(Orb(OrbState::reasoning, OrbVariant::twins, 16, 1, true, "Thinking"));  // pause and label only
    EXPECT_EQ(orb.engine(), first);
    orb.paint(canvas.painter, Qt::white, 1016, false, clocks);
    EXPECT_EQ(orb.engine(), first) << "the walks carry on";

    // Each entry changes one thing the engine is built from: the size, a factor, the tilt, the
    // direction, or the look through its variant.
    const Orb changes[] = {
        Orb(OrbState::reasoning, OrbVariant::twins, 17),
        Orb(OrbState::reasoning, OrbVariant::twins, 16, 1, false, std::nullopt, 2),
        Orb(OrbState::reasoning, OrbVariant::twins, 16, 1, false, std::nullopt, 1, 2),
        Orb(OrbState::reasoning, OrbVariant::twins, 16, 1, false, std::nullopt, 1, 1, 30),
        Orb(OrbState::reasoning, OrbVariant::twins, 16, 1, false, std::nullopt, 1, 1, 20, OrbDirection::up),
        Orb(OrbState::reasoning, OrbVariant::default_, 16),
    };
    for (const Orb& next : changes) {
        // Updating a copy leaves the first engine alive in the original, so a new engine cannot
        // reuse its address and spoil the comparison below.
        Orb copy = orb;
        copy.update(next);
        // The update only drops the engine; the next paint builds the new one.
        EXPECT_EQ(copy.engine(), nullptr);
        copy.paint(canvas.painter, Qt::white, 1032, false, clocks);
        EXPECT_NE(copy.engine(), first);
    }
}

TEST(Orb, FramesTickTheSharedClockOfItsLookAndSpeed) {
    OrbClocks clocks;
    Canvas canvas;
    Orb a(OrbState::working, OrbVariant::default_, 16, 2);
    Orb b(OrbState::working, OrbVariant::default_, 16, 2);
    EXPECT_EQ(a.clockKey(), "working@2.0");
    a.paint(canvas.painter, Qt::white, 5000, false, clocks);
    b.paint(canvas.painter, Qt::white, 5000, false, clocks);
    a.paint(canvas.painter, Qt::white, 5016, false, clocks);
    b.paint(canvas.painter, Qt::white, 5016, false, clocks);  // the same frame: no second advance
    // The paint at 5000 starts the clock at 0 and the one at 5016 adds 16 * 2 = 32. Ticking again
    // at 5016 adds nothing, so this call reads the value.
    EXPECT_EQ(clocks.tick("working@2.0", 5016, 2), 32);
}

TEST(Orb, ReducedMotionDrawsTheFirstFrameAndLeavesTheClockAlone) {
    OrbClocks clocks;
    Canvas canvas;
    Orb orb(OrbState::working, OrbVariant::default_, 16);
    EXPECT_FALSE(orb.animating(true));
    EXPECT_TRUE(orb.animating(false));
    orb.paint(canvas.painter, Qt::white, 1000, true, clocks);
    orb.paint(canvas.painter, Qt::white, 9000, true, clocks);
    // A clock's first tick returns 0 whatever the time. Had the paint at 1000 ticked it, this
    // would give 8000.
    EXPECT_EQ(clocks.tick("working@1.0", 9000, 1), 0) << "the clock was never ticked before";
    EXPECT_FALSE(Orb(OrbState::idle, OrbVariant::default_, 16, 1, true).animating(false));
}

}  // namespace
}  // namespace island::orbs
