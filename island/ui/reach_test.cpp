// Shapes that reach past their frame (a pill's drop hanging below it): they are drawn, damaged and hit
// where they reach, not only inside the frame.
#include <gtest/gtest.h>

#include <QPainterPath>
#include <functional>

#include "island/ui/pointer.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

// A bar with a round drop hanging 20 points below its bottom edge.
struct Drop {
    QPainterPath path(const QRectF& rect) const {
        QPainterPath path;
        path.addRect(rect);
        path.addEllipse(QPointF(rect.center().x(), rect.bottom() + 20), 10, 10);
        return path;
    }
};

View pill(double y) {
    return Shape(Drop()).fill(Color::white()).frame(40, 20).offset(0, y).frame(100, 120, Alignment::top);
}

// A drop moving down frame by frame leaves no trail: each frame's redrawn damage gives the pixels of a
// whole drawing.
TEST(Reach, AHangingShapeThatMovesLeavesNoTrail) {
    constexpr double scale = 2;
    Tree tree;
    tree.update(pill(0), {100, 120});
    QImage shown = tree.render(scale);
    for (double y = 4; y <= 40; y += 4) {
        tree.update(pill(y), {100, 120});
        tree.paintDamage(shown, scale);
        EXPECT_EQ(shown, render(pill(y), {100, 120}, scale)) << "at " << y;
    }
}

// A shadow's layer holds the whole shape, the part below the frame too.
TEST(Reach, AShadowLayerHoldsWhatHangsBelow) {
    View view = Shape(Drop())
                    .fill(Color::white())
                    .frame(40, 20)
                    .shadow(Color::black(), 1)
                    .frame(100, 80, Alignment::top);
    QImage image = render(view, {100, 80}, 1);
    EXPECT_EQ(qAlpha(image.pixel(50, 40)), 255) << "the drop's centre";
    EXPECT_EQ(qAlpha(image.pixel(50, 10)), 255) << "the bar";
}

// What a press below the frame takes: the drop of a filled shape, or a hit area that hangs below the view;
// never the corner of the drop's bounds, which neither covers.
TEST(Reach, PressesBelowTheFrameReachTheShape) {
    struct Case {
        const char* name;
        View area;
        QPointF press;
        bool taken;
    };
    const Case cases[] = {
        {"the drop of a filled shape", Shape(Drop()).fill(Color::white()), {50, 40}, true},
        {"a hit area hanging below a clear view", View(Color::clear()).contentShape(Drop()), {50, 40}, true},
        {"beside the drop", Shape(Drop()).fill(Color::white()), {32, 48}, false},
        {"beside the hanging hit area", View(Color::clear()).contentShape(Drop()), {32, 48}, false},
    };
    for (const Case& c : cases) {
        int taps = 0;
        // Other rows around it, so the walk has something to cull.
        View view =
            VStack({.spacing = 0}, {c.area.frame(40, 20).onTapGesture([&] { ++taps; }),
                                    View(Color::clear()).frame(10, 60), View(Color::black()).frame(100, 20)})
                .frame(100, 100, Alignment::top);
        ManualClock clock;
        Tree tree;
        tree.setClock(clock);
        tree.update(view, {100, 100});
        PointerInput input(tree, clock);
        input.press(c.press, Qt::LeftButton, {});
        input.release(c.press, Qt::LeftButton, {});
        EXPECT_EQ(taps, c.taken ? 1 : 0) << c.name;
    }
}

// A text is drawn with the layout of where it ends up while its frame is still on the way there, so its
// glyphs run past the frame: each frame's redrawn damage still gives the pixels of a whole drawing, also
// when the width turns back half way (a title row's hint as a menu opens).
TEST(Reach, ATextWhoseWidthChangesMidAnimationLeavesNoGlyphsBehind) {
    constexpr double scale = 2;
    ManualClock clock;
    Tree tree;
    tree.setClock(clock);
    std::function<void(double)> setWidth;
    View root = Component([&setWidth](Context& context) {
        const State<double> width = context.state(40.0);
        setWidth = [width](double to) { width.set(to); };
        return Text("Ctrl+Esc+Enter sends, Ctrl+N starts a new task")
            .font(Font::system(13).italic())
            .lineLimit(1)
            .frame({.width = *width, .alignment = Alignment::leading})
            .frame(320, 40, Alignment::leading);
    });
    tree.update(root, {320, 40});
    QImage shown = tree.render(scale);
    auto framesOf = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(AnimationDriver::frameInterval);
            tree.refresh();
            tree.paintDamage(shown, scale);
            ASSERT_EQ(shown, tree.render(scale)) << "frame " << i;
        }
    };
    withAnimation(Animation::linear(0.3), [&] { setWidth(300); });
    tree.refresh();
    tree.paintDamage(shown, scale);
    framesOf(8);
    withAnimation(Animation::linear(0.3), [&] { setWidth(60); });
    tree.refresh();
    tree.paintDamage(shown, scale);
    framesOf(24);
}

}  // namespace
}  // namespace island::ui
