// Animations wired into the retained tree: which changes move, where they stand frame by frame on a
// manual clock, transitions of views coming and going, and matched geometry.
#include <gtest/gtest.h>

#include <functional>

#include "island/ui/animation_nodes.h"
#include "island/ui/host.h"
#include "island/ui/inspect.h"
#include "island/ui/nodes.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

using std::chrono::milliseconds;

// A tree on a manual clock whose root holds one state value, set from the test.
template <class T>
struct Fixture {
    // Declared before the tree, which is given a reference to it: members are destroyed in reverse
    // order, so the clock is still alive while the tree is torn down.
    ManualClock clock;
    Tree tree;
    // Empty until the root's body has run once. The constructor's update runs it, so tests can
    // call this as soon as the fixture exists.
    std::function<void(T)> set;
    Environment environment;

    // The clock goes in before the first update, so no pass runs on any other clock. The root's
    // body captures this fixture's address to fill in `set`, so a fixture must stay where it was
    // built and not be copied or moved.
    Fixture(T initial, std::function<View(const T&)> content, Environment env = {}) : environment(env) {
        tree.setClock(clock);
        View root = Component([this, initial, content](Context& context) {
            State<T> value = context.state(initial);
            set = [value](T next) { value.set(std::move(next)); };
            return content(*value);
        });
        tree.update(root, {300, 400}, environment);
    }
    void change(T value) {
        set(std::move(value));
        tree.refresh();
    }
    // Moves virtual time on by `frames` frames of the driver.
    void frames(int count) { clock.advance(AnimationDriver::frameInterval * count); }
    // A new Inspection is made on each call, so the answer reflects the tree as it stands now,
    // including what the latest animation frame wrote.
    std::optional<Inspected> find(const Identity& id) { return Inspection(tree).findId(id); }
    // A view that isn't there gives a null rectangle, whose height reads as 0. Where absence
    // matters, a test should check `find` instead, since a frame comparison could pass or fail for
    // the wrong reason.
    QRectF frameOf(const Identity& id) {
        auto found = find(id);
        return found ? found->frame() : QRectF();
    }
};

// The spacer takes up the height the box leaves, so changing `height` resizes the box while the
// stack still has the whole 400 to share out.
View box(double height) {
    return VStack({View(Color::red()).frame(100, height).id("box"), Spacer()});
}

TEST(Animator, AFrameChangeInsideWithAnimationMovesOnTheClockWithoutRunningBodies) {
    Fixture<double> f(100, box);
    ASSERT_EQ(f.frameOf("box").height(), 100);
    EXPECT_EQ(f.clock.pendingTimers(), 0);
    long runs = f.tree.bodyRuns();

    // Only the write happens inside withAnimation; the refresh that shows it comes after the
    // closure has returned. The animation therefore has to travel with the write to the later
    // pass.
    withAnimation(Animation::linear(1), [&] { f.set(300); });
    f.tree.refresh();
    // The pass lays out the end; the view is still drawn where it was.
    EXPECT_EQ(f.find("box")->layoutFrame().height(), 300);
    EXPECT_EQ(f.frameOf("box").height(), 100);
    EXPECT_TRUE(f.tree.isAnimating());
    long afterChange = f.tree.bodyRuns();
    // One more run is the root's own body, for the state write. The count is kept to compare again
    // at the end, after every frame has played.
    EXPECT_EQ(afterChange, runs + 1);

    f.frames(30);  // 480 ms of a linear second
    // 30 frames of 16 ms are 480 ms, so a linear second is 0.48 done and the height is 100 + 200 *
    // 0.48 = 196.
    EXPECT_NEAR(f.frameOf("box").height(), 100 + 200 * 0.48, 1e-6);
    // A frame only writes the new positions into the elements; the refresh is what turns them into
    // damage, so it has to come before the damage is read.
    f.tree.refresh();
    EXPECT_FALSE(f.tree.damage().isEmpty());
    EXPECT_TRUE(f.tree.damage().boundingRect().contains(f.frameOf("box").toAlignedRect()));

    // 70 frames in all make 1120 ms, past the one-second end, so the height must be exactly 300
    // and the driver must have let go of its timer.
    f.frames(40);
    EXPECT_EQ(f.frameOf("box").height(), 300);
    EXPECT_FALSE(f.tree.isAnimating());
    EXPECT_EQ(f.clock.pendingTimers(), 0);
    EXPECT_EQ(f.tree.bodyRuns(), afterChange);
}

// Which changes animate: the transaction, `.animation(_:value:)`, explicitly none, animations disabled,
// reduce motion and the island off screen.
TEST(Animator, WhichChangesAnimate) {
    enum class How { plain, withAnimation, withoutAnimation };
    struct Case {
        const char* name;
        std::function<View(const double&)> content;
        How how;
        Environment environment;
        // Checked twice after 30 frames: whether the height is still short of 300, and whether the
        // tree says it is animating.
        bool animates;
    };
    // Wraps the box in `.animation(_:value:)` keyed on the height itself, so every change of
    // height is also a change of the watched value. With nullopt the modifier sets "no animation"
    // for that change, which is different from not having the modifier at all.
    auto modified = [](std::optional<Animation> animation) {
        return std::function<View(const double&)>(
            [animation](const double& h) { return box(h).animation(animation, h); });
    };
    Environment reduced, paused;
    reduced.set<ReduceMotion>(true);
    paused.set<MotionPaused>(true);
    const Case cases[] = {
        {"a plain change jumps", box, How::plain, {}, false},
        {"withAnimation animates", box, How::withAnimation, {}, true},
        {"an animation on the value animates", modified(Animation::linear(1)), How::plain, {}, true},
        {"no animation on the value wins over the transaction",
         modified(std::nullopt),
         How::withAnimation,
         {},
         false},
        {"animations disabled win over the value's",
         modified(Animation::linear(1)),
         How::withoutAnimation,
         {},
         false},
        {"reduce motion jumps", box, How::withAnimation, reduced, false},
        {"off screen jumps", modified(Animation::linear(1)), How::plain, paused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so no running animation or remembered value carries over
        // from the one before.
        Fixture<double> f(100, c.content, c.environment);
        auto change = [&] { f.set(300); };
        if (c.how == How::withAnimation)
            withAnimation(Animation::linear(1), change);
        else if (c.how == How::withoutAnimation)
            withoutAnimation(change);
        else
            change();
        f.tree.refresh();
        f.frames(30);
        // At 480 ms an animated height stands at 196, while one that jumped is already at 300, so
        // being below 300 tells the two apart.
        EXPECT_EQ(f.frameOf("box").height() < 300, c.animates);
        EXPECT_EQ(f.tree.isAnimating(), c.animates);
        // By 1120 ms both kinds must agree: the same final height and no timer left, whichever way
        // they got there.
        f.frames(40);
        EXPECT_EQ(f.frameOf("box").height(), 300);
        EXPECT_EQ(f.clock.pendingTimers(), 0);
    }
}

TEST(Animator, AnInterruptedSpringCarriesOnFromWhereItStandsAtItsSpeed) {
    Fixture<double> f(100, box);
    withAnimation(Animation::spring(0.5, 1), [&] { f.set(300); });
    f.tree.refresh();
    // Six frames are 96 ms, early enough for the spring to be still on its way up when it is
    // turned round.
    f.frames(6);
    double before = f.frameOf("box").height();
    ASSERT_GT(before, 100);
    // The new target is the height it started from, so the pull is now downwards. Any further rise
    // can only come from speed carried over from the first spring.
    withAnimation(Animation::spring(0.5, 1), [&] { f.set(100); });
    f.tree.refresh();
    EXPECT_EQ(f.frameOf("box").height(), before);  // no jump at the turn
    f.frames(1);
    EXPECT_GT(f.frameOf("box").height(), before);  // still rising: it kept its speed
    // 120 frames are 1920 ms, long enough for the spring to settle back at 100.
    f.frames(120);
    EXPECT_NEAR(f.frameOf("box").height(), 100, 1e-9);
}

TEST(Animator, OpacityColourAndShapeDataMoveWhileAShapeWithoutDataTakesItsNewOutline) {
    struct Look {
        double opacity;
        Color fill;
        double radius;
        bool operator==(const Look&) const = default;
    };
    // Draws a notch of a given depth but declares nothing animatable: a new depth shows at once.
    struct Notch {
        double depth;
        // Depth lowers only the top edge, so the outline is the frame's height less the depth: 30
        // for a depth of 20 in a frame of 50.
        QPainterPath path(const QRectF& rect) const {
            QPainterPath p;
            p.addRect(rect.adjusted(0, depth, 0, 0));
            return p;
        }
    };
    // One state value drives both shapes: `radius` is the corner radius of the first and the notch
    // depth of the second. The same change thus moves in one and jumps in the other.
    Fixture<Look> f({0, Color(1, 0, 0), 0}, [](const Look& look) {
        return VStack(
            {RoundedRectangle(look.radius).fill(look.fill).frame(50, 50).id("a").opacity(look.opacity),
             Shape(Notch{look.radius}).fill(look.fill).frame(50, 50).id("b")});
    });
    withAnimation(Animation::linear(1), [&] { f.set({1, Color(0, 0, 1), 20}); });
    f.tree.refresh();
    f.frames(30);
    Inspection inspection(f.tree);
    auto shapes = inspection.findAll(NodeKind::shape);
    // An assertion rather than an expectation, because the lines below index both entries: 0 is
    // the rounded rectangle and 1 the notch, in the order the stack lists them.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_NEAR(inspection.findId("a")->opacity(), 0.48, 1e-6);
    QColor mid = shapes[0].color();
    // Red goes from 1 to 0 and blue from 0 to 1, so at 0.48 they stand at 0.52 and 0.48.
    EXPECT_NEAR(mid.redF(), 0.52, 0.01);
    EXPECT_NEAR(mid.blueF(), 0.48, 0.01);
    // The radius is read back from the shape's own animatable data: 20 * 0.48 = 9.6 part way, not
    // the 20 the body asked for.
    EXPECT_NEAR((*shapes[0].element().as<ShapeNode>().shape.animatableData())[0], 20 * 0.48, 1e-6);
    // The notch's colour moves, its depth does not.
    EXPECT_NEAR(shapes[1].color().blueF(), 0.48, 0.01);
    QRectF notch = shapes[1].element().as<ShapeNode>().outline(shapes[1].element().frame).boundingRect();
    // The full depth of 20 already shows: 50 - 20 = 30. Had the depth been moving, the height
    // would be 50 - 9.6 = 40.4.
    EXPECT_EQ(notch.height(), 30);
}

TEST(Animator, InsertionFadesInAndARemovedViewKeepsDrawingUntilItsTransitionEnds) {
    Fixture<bool> f(false, [](const bool& shown) {
        return VStack(
            {If(shown, View(Color::white()).frame(40, 40).id("w").transition(Transition::opacity())),
             View(Color::clear()).frame(40, 40)});
    });
    EXPECT_FALSE(f.find("w"));
    withAnimation(Animation::linear(1), [&] { f.set(true); });
    f.tree.refresh();
    f.frames(30);
    EXPECT_NEAR(f.find("w")->opacity(), 0.48, 1e-6);
    f.frames(40);
    EXPECT_EQ(f.find("w")->opacity(), 1);

    // Taken while the view is still part of the content, because once it has finished leaving
    // there is no frame to ask for.
    QPointF middle = f.frameOf("w").center();
    withAnimation(Animation::linear(1), [&] { f.set(false); });
    f.tree.refresh();
    f.frames(30);
    ASSERT_TRUE(f.find("w"));
    // A removal runs the fade backwards: 480 ms into it, 1 - 0.48 = 0.52 is left.
    EXPECT_NEAR(f.find("w")->opacity(), 0.52, 1e-6);
    f.tree.refresh();
    QImage image = f.tree.render(1);
    // Nothing else paints at this point, the other view being clear, so the pixel's alpha is the
    // leaving view's opacity. Rendering at scale 1 lets a point serve as a pixel position.
    EXPECT_NEAR(image.pixelColor(middle.toPoint()).alphaF(), 0.52, 0.01);
    f.frames(40);
    EXPECT_FALSE(f.find("w"));
    EXPECT_FALSE(f.tree.isAnimating());
    EXPECT_EQ(f.clock.pendingTimers(), 0);
    // The view is gone by now, but the area it covered is reported only by the next refresh.
    // Without that damage its last faded picture would stay on screen.
    f.tree.refresh();
    EXPECT_TRUE(f.tree.damage().contains(middle.toPoint()));
    EXPECT_EQ(f.tree.render(1).pixelColor(middle.toPoint()).alpha(), 0);
}

// A leaving view whose container goes with it at once (a row of a list that empties) is drawn under the
// ancestor that stays; a layered view in it (a clip) finds its place through that ancestor, never through the
// container that is gone.
TEST(Animator, ALeavingViewWhoseContainerWentIsDrawnUnderTheAncestorThatStays) {
    Fixture<bool> f(true, [](const bool& shown) {
        return VStack({If(shown, VStack({View(Color::white())
                                             .frame(40, 40)
                                             .clipShape(RoundedRectangle(8))
                                             .id("row")
                                             .transition(Transition::opacity())})
                                     .padding(4)),
                       View(Color::clear()).frame(40, 40)})
            .background(Color::black());
    });
    // This image stands for the screen: it is painted in full once and afterwards only where the
    // tree reports damage. Both sides are converted to one format because QImage counts images of
    // different formats as unequal.
    QImage shown = f.tree.render(2).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    withAnimation(Animation::linear(1), [&] { f.set(false); });
    f.tree.refresh();
    // The steps stand at 160, 320 and 480 ms of the one-second fade, so the row must still be
    // there at each.
    for (int step = 0; step < 3; ++step) {
        f.frames(10);
        ASSERT_TRUE(f.find("row")) << "still leaving";
        f.tree.refresh();
        f.tree.paintDamage(shown, 2);
        // Comparing with a full render catches damage that is too small: a pixel that changed
        // outside it would keep its old colour in `shown`.
        EXPECT_EQ(shown, f.tree.render(2).convertToFormat(QImage::Format_ARGB32_Premultiplied)) << step;
    }
    f.frames(80);
    EXPECT_FALSE(f.find("row"));
}

// A leaving view whose container went with it keeps being drawn where the container's offset put it: it
// fades out in place rather than jumping back to where the offset would have been without it.
TEST(Animator, ALeavingViewWhoseContainerWentKeepsTheOffsetItWasDrawnAt) {
    Fixture<bool> f(true, [](const bool& shown) {
        return VStack({If(shown, VStack({View(Color::white())
                                             .frame(40, 40)
                                             .clipShape(RoundedRectangle(8))
                                             .id("row")
                                             .transition(Transition::opacity())})
                                     .offset(100, 0)),
                       View(Color::clear()).frame(40, 40)})
            .frame(300, 100, Alignment::topLeading)
            .background(Color::black());
    });
    ASSERT_TRUE(f.find("row"));
    // The layout frame leaves the offset out, while `frameOf` answers where the view is drawn, 100
    // further right. Both are needed to tell the right place from the wrong one.
    const QRectF laidOut = f.find("row")->layoutFrame();
    ASSERT_EQ(f.frameOf("row"), laidOut.translated(100, 0));
    // Doubled because the images are rendered at scale 2, two pixels to a point.
    const QPoint drawn = (laidOut.center() + QPointF(100, 0)).toPoint() * 2;
    const QPoint without = laidOut.center().toPoint() * 2;
    QImage shown = f.tree.render(2).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Checks both sample points before anything leaves: white where the offset puts the row and
    // black where it was laid out. Otherwise the later black pixel would prove nothing.
    ASSERT_EQ(shown.pixelColor(drawn), QColor(Qt::white));
    ASSERT_EQ(shown.pixelColor(without), QColor(Qt::black));

    withAnimation(Animation::linear(1), [&] { f.set(false); });
    f.tree.refresh();
    f.frames(30);
    ASSERT_TRUE(f.find("row")) << "still leaving";
    EXPECT_EQ(f.frameOf("row"), laidOut.translated(100, 0)) << "where it is seen";
    f.tree.refresh();
    f.tree.paintDamage(shown, 2);
    const QImage fading = f.tree.render(2).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(shown, fading) << "what changed was damaged";
    // White at 0.52 opacity over the black background gives a red of 0.52.
    EXPECT_NEAR(fading.pixelColor(drawn).redF(), 0.52, 0.02) << "fading where the offset put it";
    EXPECT_EQ(fading.pixelColor(without), QColor(Qt::black)) << "never where it was laid out";
    f.frames(80);
    EXPECT_FALSE(f.find("row"));
    // The refresh after the row has gone brings the damage for the place it left, and painting
    // that must turn the sample point back to black.
    f.tree.refresh();
    f.tree.paintDamage(shown, 2);
    EXPECT_EQ(shown.pixelColor(drawn), QColor(Qt::black)) << "gone, and its place painted again";
}

TEST(Animator, TransitionsPickTheirSideAndTheirOwnCurve) {
    struct Case {
        const char* name;
        Transition transition;
        // Also decides the starting state: a removal case begins with the view shown and an
        // insertion case without it.
        bool removal;
        int frames;       // of a one-second linear change
        bool stillThere;  // after those frames
        double opacity;   // when still there
    };
    // The curve cases count on 16 ms frames. Seven are 112 ms, past a 0.1 s curve, so the view is
    // gone although the surrounding change lasts a second. Six are 96 ms, 0.48 of a 0.2 s curve,
    // which leaves an opacity of 0.52.
    const Case cases[] = {
        {"asymmetric: fades in", Transition::asymmetric(Transition::opacity(), Transition::identity()), false,
         30, true, 0.48},
        {"asymmetric: leaves at once", Transition::asymmetric(Transition::opacity(), Transition::identity()),
         true, 0, false, 0},
        {"its own removal curve wins", Transition::opacity().animation(Animation::linear(0.1)), true, 7,
         false, 0},
        {"its own curve, half way", Transition::opacity().animation(Animation::linear(0.2)), true, 6, true,
         0.52},
        {"scale alone keeps opacity", Transition::scale(0.5), true, 30, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transition transition = c.transition;
        Fixture<bool> f(c.removal, [transition](const bool& shown) {
            return VStack({If(shown, View(Color::white()).frame(40, 40).id("w").transition(transition))});
        });
        withAnimation(Animation::linear(1), [&] { f.set(!c.removal); });
        f.tree.refresh();
        f.frames(c.frames);
        auto found = f.find("w");
        // Where the view must be gone, the case's opacity is not looked at; it is compared only
        // when a view is found.
        ASSERT_EQ(found.has_value(), c.stillThere);
        if (found) {
            EXPECT_NEAR(found->opacity(), c.opacity, 1e-6);
        }
    }
}

// Asks the transition for its effect directly, with no tree or clock, so a failure here lies in
// the effect's arithmetic and not in timing.
TEST(Animator, TransitionEffectsAtProgress) {
    const QRectF frame(10, 20, 100, 40);
    struct Case {
        const char* name;
        Transition transition;
        bool removal;
        // On both sides 1 is the plain look and 0 the fully departed one, so a removal counts
        // down. The offset case at 0.25 has three quarters of its -28 left, which is -21.
        double progress;
        double opacity;
        QPointF topLeft;  // where the frame's top left is drawn
        QSizeF size;
    };
    // Scaling keeps its anchor fixed. Half size about the centre (60, 40) gives 50 by 20 at (35,
    // 30). In the combined case, 0.5 at half progress is a scale of 0.75: 75 by 30 at (22.5, 25).
    // The move from the leading edge travels the frame's own width of 100, so half way it stands
    // at 10 - 50 = -40.
    const Case cases[] = {
        {"opacity", Transition::opacity(), false, 0.25, 0.25, {10, 20}, {100, 40}},
        {"scale about the centre", Transition::scale(0.5), false, 0, 1, {35, 30}, {50, 20}},
        {"scale about the top leading corner",
         Transition::scale(0, UnitPoint::topLeading),
         false,
         0.5,
         1,
         {10, 20},
         {50, 20}},
        {"offset", Transition::offset(0, -28), true, 0.25, 1, {10, 20 - 21}, {100, 40}},
        {"move in from the leading edge",
         Transition::move(Transition::Edge::leading),
         false,
         0.5,
         1,
         {-40, 20},
         {100, 40}},
        {"combined",
         Transition::opacity().combined(Transition::scale(0.5)),
         false,
         0.5,
         0.5,
         {22.5, 25},
         {75, 30}},
        {"asymmetric removal side",
         Transition::asymmetric(Transition::opacity(), Transition::offset(10, 0)),
         true,
         0,
         1,
         {20, 20},
         {100, 40}},
        {"plain look at 1",
         Transition::scale(0.2).combined(Transition::opacity()),
         true,
         1,
         1,
         {10, 20},
         {100, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transition::Effect effect = c.transition.effect(c.removal, c.progress, frame);
        EXPECT_NEAR(effect.opacity, c.opacity, 1e-9);
        QRectF shown = effect.transform.mapRect(frame);
        EXPECT_NEAR(shown.x(), c.topLeft.x(), 1e-9);
        EXPECT_NEAR(shown.y(), c.topLeft.y(), 1e-9);
        EXPECT_NEAR(shown.width(), c.size.width(), 1e-9);
        EXPECT_NEAR(shown.height(), c.size.height(), 1e-9);
    }
}

TEST(Animator, MatchedGeometryFliesFromTheViewItReplaces) {
    Namespace space = Namespace::make();
    Fixture<bool> f(false, [space](const bool& right) {
        // Both branches hold this view under the same identifier and namespace, which is what
        // pairs the one that goes with the one that comes. "dot" lies inside the matched geometry,
        // so its frame shows the flight.
        View orb = View(Color::green()).id("dot").matchedGeometryEffect("orb", space);
        return ZStack(Alignment::topLeading,
                      {View(Color::clear()).frame(300, 400),
                       If(
                           !right, [&] { return orb.frame(20, 20).id("small").offset(0, 0); },
                           [&] { return orb.frame(60, 60).id("large").offset(200, 300); })});
    });
    // Must be read before the change, since the small view is replaced by it.
    QRectF from = f.frameOf("small");
    withAnimation(Animation::linear(1), [&] { f.set(true); });
    f.tree.refresh();
    // The layout frame is already the final one in this pass but lacks the offset, so (200, 300)
    // is added to get where the flight ends.
    QRectF to = f.find("large")->layoutFrame().translated(200, 300);
    auto shown = [&] { return f.frameOf("dot"); };
    EXPECT_EQ(shown(), from);
    f.frames(30);
    QRectF half = shown();
    // The size flies along with the position: 20 + 40 * 0.48 = 39.2 wide at 480 ms.
    EXPECT_NEAR(half.width(), 20 + 40 * 0.48, 1e-6);
    EXPECT_NEAR(half.x(), from.x() + (to.x() - from.x()) * 0.48, 1e-6);
    f.frames(40);
    EXPECT_EQ(shown(), to);
    EXPECT_EQ(f.clock.pendingTimers(), 0);
}

// A clipped view growing on an animation draws again only the band between its old and new bottom edges.
TEST(Animator, AGrowingClipDamagesOnlyTheBandItUncovers) {
    // The content is always 200 high, red over blue, and pinned to the top; only the clip's height
    // changes. Nothing inside it moves, so just the uncovered strip needs drawing.
    Fixture<double> f(100, [](const double& height) {
        return VStack(
            {VStack({.spacing = 0}, {View(Color::red()).frame(100, 100), View(Color::blue()).frame(100, 100)})
                 .frame({.height = height, .alignment = Alignment::top})
                 .clipped()
                 .id("clip"),
             Spacer()});
    });
    withAnimation(Animation::linear(1), [&] { f.set(200); });
    f.tree.refresh();
    // One frame is 0.016 of the second, so the bottom edge goes from 100 to 101.6. The bounds of
    // 99 and 104 leave a little room for rounding outwards.
    f.frames(1);
    f.tree.refresh();
    const QRect damage = f.tree.damage().boundingRect();
    EXPECT_GE(damage.top(), 99);
    EXPECT_LE(damage.bottom(), 104);
    // 31 frames are 496 ms and bring the clip to 149.6, so row 140 is uncovered and falls in the
    // blue half, which starts at 100.
    f.frames(30);
    // The blue half shows once the clip has grown over it.
    const QColor shown = f.tree.render(1).pixelColor(int(f.frameOf("clip").center().x()), 140);
    EXPECT_GT(shown.blue(), shown.red());
}

// In a window: a model write inside withAnimation animates, each frame repaints only what moved, and the
// content is made once for the change, not once a frame.
TEST(Animator, AHostRepaintsOnlyWhatMovesAndMakesItsContentOnce) {
    ManualClock clock;
    double height = 20;
    int made = 0;
    Host host(
        [&] {
            // Counts how often the host asks for its content; the rest of the test measures
            // against this.
            ++made;
            return HStack({VStack({View(Color::red()).frame(40, height).id("bar"), Spacer()}),
                           View(Color::blue()).frame(40, 40)});
        },
        clock);
    host.resize(200, 200);
    // The first build is done before the count is taken, so it doesn't add to the one run expected
    // for the change.
    host.rebuild();
    const int madeBefore = made;
    // `height` is a plain variable the host can't watch, so invalidate has to tell it. It is
    // called inside withAnimation so that the rebuild it leads to carries the animation.
    withAnimation(Animation::linear(1), [&] {
        height = 120;
        host.invalidate();
    });
    // The rebuild waits for the host's next frame, so the clock has to move on before the new
    // content is made.
    clock.advance(Host::frameInterval);
    EXPECT_EQ(made, madeBefore + 1);
    clock.advance(Host::frameInterval * 30);
    QRectF bar = Inspection(host.tree()).findId("bar")->frame();
    EXPECT_GT(bar.height(), 20);
    EXPECT_LT(bar.height(), 120);
    const QRect repainted = host.lastRepaint().boundingRect();
    EXPECT_FALSE(repainted.isEmpty());
    // The repainted region is measured in device pixels, so the window's width of 200 is scaled by
    // the device pixel ratio before comparing.
    EXPECT_LT(repainted.width(), 200 * host.devicePixelRatioF());  // the blue square stays as it was
    EXPECT_EQ(made, madeBefore + 1);
    // Runs past the end: the bar must land exactly on 120 and the host must leave no timer behind
    // once nothing moves.
    clock.advance(Host::frameInterval * 40);
    EXPECT_EQ(Inspection(host.tree()).findId("bar")->frame().height(), 120);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

}  // namespace
}  // namespace island::ui
