// Matched geometry with a source and views that follow it: a follower is drawn in the source's frame while
// both are on screen, moves with it, goes back to its own frame when the source leaves, and follows one
// source at a time. On a manual clock.
#include <gtest/gtest.h>

#include "island/ui/animation_nodes.h"
#include "island/ui/inspect.h"
#include "island/ui/nodes.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

using std::chrono::milliseconds;

// Where the source stands and whether it (and a second source) are shown.
struct GeometryScene {
    QPointF at{10, 10};
    QSizeF size{20, 20};
    bool source = true;
    bool second = false;
};

// A 300 × 400 window on a manual clock: a source "orb" placed by the scene, a second source under it when
// asked, and a follower with a frame of its own (60 × 40 at (200, 300)).
struct GeometryFixture {
    ManualClock clock;
    Tree tree;
    std::function<void(GeometryScene)> set;
    Namespace space = Namespace::make();

    GeometryFixture() {
        tree.setClock(clock);
        View root = Component([this](Context& context) {
            State<GeometryScene> scene = context.state(GeometryScene{});
            set = [scene](GeometryScene next) { scene.set(next); };
            const GeometryScene& s = *scene;
            auto placed = [](View view, QPointF at, QSizeF size) {
                return view.frame(size.width(), size.height()).offset(at.x(), at.y());
            };
            return ZStack(
                Alignment::topLeading,
                {View(Color::clear()).frame(300, 400),
                 If(s.source,
                    [&] {
                        return placed(View(Color::green()).id("source").matchedGeometryEffect("orb", space),
                                      s.at, s.size);
                    }),
                 If(s.second,
                    [&] {
                        return placed(View(Color::blue()).id("second").matchedGeometryEffect("orb", space),
                                      {100, 100}, {30, 30});
                    }),
                 placed(View(Color::red()).id("follower").matchedGeometryEffect("orb", space, false),
                        {200, 300}, {60, 40})});
        });
        tree.update(root, {300, 400});
    }
    void change(GeometryScene scene) {
        set(scene);
        tree.refresh();
    }
    void advance(int ms) {
        clock.advance(milliseconds(ms));
        tree.refresh();
    }
    QRectF frameOf(const char* id) { return Inspection(tree).findId(id)->frame(); }
};

void expectRect(const QRectF& actual, const QRectF& expected, const char* what) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6) << what;
}

TEST(MatchedGeometry, AFollowerIsDrawnInTheSourcesFrameWhereverItGoes) {
    struct Case {
        const char* name;
        QPointF at;
        QSizeF size;
    } cases[] = {{"small, top left", {10, 10}, {20, 20}},
                 {"wide, middle", {50, 180}, {120, 30}},
                 {"over the follower's own place", {190, 290}, {80, 80}}};
    GeometryFixture f;
    QImage shown = f.tree.render(1);
    for (const Case& c : cases) {
        f.change({c.at, c.size});
        expectRect(f.frameOf("source"), QRectF(c.at, c.size), c.name);
        expectRect(f.frameOf("follower"), QRectF(c.at, c.size), c.name);
        // Only what changed is drawn again, and that matches a whole drawing.
        f.tree.paintDamage(shown, 1);
        EXPECT_EQ(shown, f.tree.render(1)) << c.name;
    }
}

TEST(MatchedGeometry, AFollowerMovesFrameByFrameWithAnAnimatedSource) {
    GeometryFixture f;
    withAnimation(Animation::linear(1), [&] { f.set({{110, 210}, {40, 60}}); });
    f.tree.refresh();
    expectRect(f.frameOf("follower"), {10, 10, 20, 20}, "before the first frame");
    QImage shown = f.tree.render(1);
    f.advance(480);
    const QRectF half(10 + 100 * 0.48, 10 + 200 * 0.48, 20 + 20 * 0.48, 20 + 40 * 0.48);
    expectRect(f.frameOf("source"), half, "source halfway");
    expectRect(f.frameOf("follower"), half, "follower halfway");
    f.tree.paintDamage(shown, 1);
    EXPECT_EQ(shown, f.tree.render(1));
    f.advance(600);
    expectRect(f.frameOf("follower"), {110, 210, 40, 60}, "at the end");
    EXPECT_EQ(f.clock.pendingTimers(), 0);
}

TEST(MatchedGeometry, WhenTheSourceGoesTheFollowerReturnsToItsOwnFrame) {
    struct Case {
        const char* name;
        std::optional<Animation> animation;
    } cases[] = {{"at once", std::nullopt}, {"inside an animation", Animation::linear(1)}};
    const QRectF own(200, 300, 60, 40);
    for (const Case& c : cases) {
        GeometryFixture f;
        const QRectF source = f.frameOf("source");
        withAnimation(c.animation, [&] { f.set({.source = false}); });
        f.tree.refresh();
        if (c.animation) {
            expectRect(f.frameOf("follower"), source, c.name);
            f.advance(480);
            const QRectF half(source.x() + (own.x() - source.x()) * 0.48,
                              source.y() + (own.y() - source.y()) * 0.48,
                              source.width() + (own.width() - source.width()) * 0.48,
                              source.height() + (own.height() - source.height()) * 0.48);
            expectRect(f.frameOf("follower"), half, c.name);
            f.advance(600);
        }
        expectRect(f.frameOf("follower"), own, c.name);
        EXPECT_EQ(f.clock.pendingTimers(), 0) << c.name;

        // A source coming back takes the follower with it.
        f.change({});
        expectRect(f.frameOf("follower"), source, c.name);
    }
}

TEST(MatchedGeometry, AFollowerFollowsOneSourceAtATime) {
    GeometryFixture f;
    f.change({.second = true});
    // The first source in the tree leads; the second draws in its own frame.
    expectRect(f.frameOf("follower"), {10, 10, 20, 20}, "two sources");
    expectRect(f.frameOf("second"), {100, 100, 30, 30}, "the second source");
    f.change({.source = false, .second = true});
    expectRect(f.frameOf("follower"), {100, 100, 30, 30}, "the first gone");
}

}  // namespace
}  // namespace island::ui
