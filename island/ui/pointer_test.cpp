// Pointer input through the retained tree: hit areas, buttons, taps, hover, drags, tooltips and cursors.
#include "island/ui/pointer.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

#include "island/ui/host.h"
#include "island/ui/inspect.h"
#include "island/ui/nodes.h"

namespace island::ui {
namespace {

using namespace std::chrono_literals;

// A tree with its input, driven by a clock that moves only when told. The order of the members
// matters: input is built from references to tree and clock, so both must be declared before it,
// and it is destroyed before them.
struct PointerFixture {
    ManualClock clock;
    Tree tree;
    PointerInput input{tree, clock};
    explicit PointerFixture(const View& view, QSizeF size = {200, 100}) {
        tree.setClock(clock);
        tree.update(view, size);
    }
    // Press and release at one point with no move between; the modifiers go with both, as the
    // release passes its own on to the handler.
    void click(QPointF point, Qt::KeyboardModifiers modifiers = {}) {
        input.press(point, Qt::LeftButton, modifiers);
        input.release(point, Qt::LeftButton, modifiers);
    }
};

// What a press at the centre of a 100 × 100 view takes, for each kind of hit area.
struct HitCase {
    const char* name;
    // Builds the view when the test runs, not when the cases are registered.
    std::function<View()> area;
    bool taken;
};

class HitAreas : public testing::TestWithParam<HitCase> {};

// The tap wraps the area, so it lies on the hit path only when something inside takes the point.
// Counting taps thus tells whether the area itself took the press.
TEST_P(HitAreas, TakeOrLetThroughAPress) {
    int taps = 0;
    View view = GetParam().area().frame(100, 100).onTapGesture([&] { ++taps; });
    PointerFixture f(view, {100, 100});
    f.click({50, 50});
    EXPECT_EQ(taps, GetParam().taken ? 1 : 0);
}

// The press lands at (50, 50). In the clipped case the black square is shifted 60 to the right and
// spans 60 to 160, so the point lies left of it. In the circle case a 20 wide circle, centred at
// 50, is shifted by 40 each way to span 0 to 20, and the stack around it takes nothing of its own.
// The nearly clear fill counts because its alpha, though tiny, is above zero.
INSTANTIATE_TEST_SUITE_P(
    Pointer, HitAreas,
    testing::Values(
        HitCase{"opaque_fill", [] { return View(Color::black()); }, true},
        HitCase{"clear_fill", [] { return View(Color::clear()); }, false},
        HitCase{"nearly_clear_fill", [] { return View(Color::black().opacity(0.001)); }, true},
        HitCase{"empty_stack", [] { return VStack({}); }, false},
        HitCase{"content_shape_on_empty_space", [] { return View(Color::clear()).contentShape(Rectangle()); },
                true},
        HitCase{"hit_testing_off", [] { return View(Color::black()).allowsHitTesting(false); }, false},
        HitCase{"clipped_away",
                [] { return View(Color::black()).frame(100, 100).offset(60, 0).frame(100, 100).clipped(); },
                false},
        HitCase{"circle_corner_outside",
                [] { return ZStack({Circle().fill(Color::black()).frame(20, 20).offset(-40, -40)}); },
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both handlers are on the path when the button is clicked. The press is offered from the
// innermost element outwards and stops at the first that handles it, so the row's tap does not run
// too.
TEST(Pointer, AnInnerButtonWinsOverTheRowsTap) {
    int rowTaps = 0, buttonTaps = 0;
    View view = HStack({Text("Row title"), Spacer(),
                        Button([&] { ++buttonTaps; }, View(Color::red()).frame(20, 20)).id("button")})
                    .padding(10)
                    .background(Color::black())
                    .onTapGesture([&] { ++rowTaps; });
    PointerFixture f(view);
    QPointF button = Inspection(f.tree).findId("button")->frame().center();
    f.click(button);
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(rowTaps, 0);
    // Away from the button the press falls on the row, whose black background takes it even where
    // there is no text.
    f.click({20, 50});
    EXPECT_EQ(rowTaps, 1);
}

// The 40 wide button is centred in 100, so it spans 30 to 70: (50, 50) is on it and (95, 95) is
// not.
TEST(Pointer, AButtonLooksPressedAndActsOnlyWhenReleasedOverIt) {
    int taps = 0;
    View view = Button([&] { ++taps; }, View(Color::white()).frame(40, 40)).id("b");
    PointerFixture f(view, {100, 100});
    QPointF centre(50, 50);
    QImage normal = f.tree.render(1);

    f.input.press(centre);
    // The press only asks for a redraw; refresh is run before the damage is read.
    f.tree.refresh();
    EXPECT_FALSE(f.tree.damage().isEmpty()) << "the pressed look is drawn again";
    QImage pressed = f.tree.render(1);
    // The white label is drawn at 0.6 while pressed, so its alpha falls from 255 to about 153.
    EXPECT_LT(qAlpha(pressed.pixel(50, 50)), qAlpha(normal.pixel(50, 50)));

    f.input.move({95, 95});  // dragged off: not pressed, no action
    EXPECT_EQ(qAlpha(f.tree.render(1).pixel(50, 50)), qAlpha(normal.pixel(50, 50)));
    f.input.release({95, 95});
    EXPECT_EQ(taps, 0);

    // A second, complete click shows that the abandoned press left nothing behind to block it.
    f.click(centre);
    EXPECT_EQ(taps, 1);
}

// A disabled button is passed over when the press looks for a handler, and its label is drawn at
// 0.4, an alpha of about 102 in place of 255.
TEST(Pointer, DisabledButtonsAreDimmedAndTakeNothing) {
    int taps = 0;
    View view = Button([&] { ++taps; }, View(Color::white()).frame(40, 40)).disabled();
    PointerFixture f(view, {100, 100});
    f.click({50, 50});
    EXPECT_EQ(taps, 0);
    EXPECT_LT(qAlpha(f.tree.render(1).pixel(50, 50)), 255);
}

TEST(Pointer, ControlClickIsTheCommandClick) {
    std::vector<bool> commands;
    View view = View(Color::black()).frame(50, 50).onTapGesture([&](const TapEvent& tap) {
        commands.push_back(tap.isCommandClick());
    });
    PointerFixture f(view, {50, 50});
    f.click({25, 25});
    f.click({25, 25}, Qt::ControlModifier);
    EXPECT_EQ(commands, (std::vector<bool>{false, true}));
}

// The red view spans 0 to 50 and the blue one 50 to 100, so x = 70 is outside the hovered view
// though still inside the tree. The move from 10 to 12 stays within it: the continuous hover
// reports the new position, while the plain one, which reports only entering and leaving, stays
// silent.
TEST(Pointer, HoverEntersAndLeavesAndContinuousHoverFollows) {
    std::vector<std::string> log;
    View view = HStack(
        {.spacing = 0},
        {View(Color::red())
             .frame(50, 50)
             .onHover([&](bool inside) { log.push_back(inside ? "in" : "out"); })
             .onContinuousHover([&](std::optional<QPointF> at) {
                 log.push_back(at ? QString("at %1,%2").arg(at->x()).arg(at->y()).toStdString() : "ended");
             }),
         View(Color::blue()).frame(50, 50)});
    PointerFixture f(view, {100, 50});
    f.input.move({10, 20});
    f.input.move({12, 20});
    f.input.move({70, 20});
    f.input.move({10, 20});
    f.input.leave();
    // The continuous hover is the outer modifier: it hears first.
    EXPECT_EQ(log, (std::vector<std::string>{"at 10,20", "in", "at 12,20", "ended", "out", "at 10,20", "in",
                                             "ended", "out"}));
}

// With a minimum of 0 the press itself reports a change of (0, 0). The moves then give (5, 2) and
// (20, 30), measured from the start at (10, 10) and not from the previous move. The release adds
// no change of its own, only the end.
TEST(Pointer, ADragWithNoMinimumDistanceStartsAtThePress) {
    std::vector<QPointF> changes;
    std::optional<DragValue> ended;
    View view = View(Color::gray())
                    .frame(100, 100)
                    .gesture(DragGesture{
                        .minimumDistance = 0,
                        .onChanged = [&](const DragValue& v) { changes.push_back(v.translation()); },
                        .onEnded = [&](const DragValue& v) { ended = v; },
                    });
    PointerFixture f(view, {100, 100});
    f.input.press({10, 10});
    f.input.move({15, 12});
    f.input.move({30, 40});
    f.input.release({30, 40});
    EXPECT_EQ(changes, (std::vector<QPointF>{{0, 0}, {5, 2}, {20, 30}}));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->startLocation, QPointF(10, 10));
    EXPECT_EQ(ended->translation(), QPointF(20, 30));
}

// The first move covers 5 of the 10 needed and reports nothing; the second is 15 from the press
// and starts the drag.
TEST(Pointer, ADragWaitsForItsMinimumDistance) {
    int changes = 0;
    View view =
        View(Color::gray())
            .frame(100, 100)
            .gesture(DragGesture{
                .minimumDistance = 10, .onChanged = [&](const DragValue&) { ++changes; }, .onEnded = {}});
    PointerFixture f(view, {100, 100});
    f.input.press({10, 10});
    f.input.move({15, 10});
    EXPECT_EQ(changes, 0);
    f.input.move({25, 10});
    EXPECT_EQ(changes, 1);
}

// One millisecond short of the delay nothing shows, and the next one brings the tooltip. The press
// hides it at once. The last wait is well past the delay, but over the blue view, which has no
// help text.
TEST(Pointer, TooltipsShowAfterTheDelayAndHideOnAPress) {
    View view = HStack({.spacing = 0}, {View(Color::red()).frame(50, 50).help("Open in Vorn"),
                                        View(Color::blue()).frame(50, 50)});
    PointerFixture f(view, {100, 50});
    f.input.move({10, 10});
    f.clock.advance(PointerInput::tooltipDelay - 1ms);
    EXPECT_TRUE(f.input.tooltip().isEmpty());
    f.clock.advance(1ms);
    EXPECT_EQ(f.input.tooltip(), "Open in Vorn");
    f.input.press({10, 10});
    EXPECT_TRUE(f.input.tooltip().isEmpty());
    f.input.release({10, 10});
    f.input.move({70, 10});
    f.clock.advance(2s);
    EXPECT_TRUE(f.input.tooltip().isEmpty());
}

// Three views side by side: one with a standard shape, one with an image, one with none. Moving to
// the third must clear the cursor and not keep the last one set.
TEST(Pointer, CursorsComeFromTheTopmostViewThatSetsOne) {
    QImage arrow(16, 16, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::black);
    View view = HStack({.spacing = 0}, {View(Color::red()).frame(50, 50).cursor(Qt::PointingHandCursor),
                                        View(Color::blue()).frame(50, 50).cursor(arrow, QPointF(3, 4)),
                                        View(Color::green()).frame(50, 50)});
    PointerFixture f(view, {150, 50});
    f.input.move({10, 10});
    ASSERT_TRUE(f.input.cursor());
    EXPECT_EQ(f.input.cursor()->shape(), Qt::PointingHandCursor);
    f.input.move({60, 10});
    ASSERT_TRUE(f.input.cursor());
    EXPECT_EQ(f.input.cursor()->shape(), Qt::BitmapCursor);
    // The image has a pixel ratio of 1, so the hot spot comes back as given. Checking it tells
    // this cursor from another image cursor, as their shape is the same.
    EXPECT_EQ(f.input.cursor()->hotSpot(), QPoint(3, 4));
    f.input.move({110, 10});
    EXPECT_FALSE(f.input.cursor());
}

TEST(Pointer, TheHostDispatchesQtMouseEvents) {
    ManualClock clock;
    int taps = 0;
    Host host([&] { return Button([&] { ++taps; }, View(Color::white()).frame(40, 40)); }, clock);
    // The tree is built at its final size before events are sent, which puts the button's centre
    // at (50, 50).
    host.resize(100, 100);
    host.rebuild();
    QPointF centre(50, 50);
    QMouseEvent press(QEvent::MouseButtonPress, centre, host.mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Following Qt's convention, the release names the left button as its cause but no longer
    // lists it among those held down.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, host.mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &press);
    // Painting waits for the next frame, so the clock must move on by one interval before the
    // repaint can be seen. The tap needs no such wait: sendEvent returns after the event has been
    // handled.
    clock.advance(Host::frameInterval);
    EXPECT_FALSE(host.lastRepaint().isEmpty()) << "the pressed look is painted";
    QCoreApplication::sendEvent(&host, &release);
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace island::ui
