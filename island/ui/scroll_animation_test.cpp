// The reader's scrollTo inside an animation, on a manual clock: the offset moves on the transaction's
// curve, frames draw what a whole drawing shows, and the user's own scroll takes over.
#include <gtest/gtest.h>

#include "island/ui/inspect.h"
#include "island/ui/pointer.h"
#include "island/ui/scroll.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

using std::chrono::milliseconds;

// A 100 × 200 scroll view of 100 rows of 20 points (identified by their number) inside a reader, on a
// manual clock; the offset is read from the scroll view's geometry watch.
struct Reader {
    ManualClock clock;
    Tree tree;
    PointerInput pointer{tree, clock};
    std::optional<ScrollViewProxy> proxy;
    double offset = 0;

    explicit Reader(Environment environment = {}) {
        tree.setClock(clock);
        std::vector<View> rows;
        for (int i = 0; i < 100; ++i) rows.push_back(Text(QString("row %1").arg(i)).frame(100, 20).id(i));
        View content = LazyVStack({.spacing = 0}, std::move(rows));
        tree.update(
            ScrollViewReader([this, content](const ScrollViewProxy& p) {
                proxy = p;
                return ScrollView(
                    {.onGeometryChange = [this](const ScrollGeometry& g) { offset = g.contentOffset.y(); }},
                    content);
            }),
            {100, 200}, environment);
    }
    void advance(int ms) {
        clock.advance(milliseconds(ms));
        tree.refresh();
    }
    void wheel(double dy) { pointer.wheel({50, 100}, {.pixelDelta = {0, dy}}); }
};

TEST(AnimatedScroll, ScrollToInsideAnAnimationMovesOnItsCurve) {
    struct Case {
        const char* name;
        std::optional<Transaction> transaction;  // none: outside any transaction
        bool animates;
    };
    const Case cases[] = {
        {"linear", Transaction{Animation::linear(0.32)}, true},
        {"no animation asked", std::nullopt, false},
        {"withAnimation(none)", Transaction{std::nullopt}, false},
        {"animations disabled", Transaction{Animation::linear(0.32), true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r;
        auto scroll = [&] { r.proxy->scrollTo(40, UnitPoint::top); };
        if (c.transaction)
            withTransaction(*c.transaction, scroll);
        else
            scroll();
        r.tree.refresh();
        if (!c.animates) {
            EXPECT_EQ(r.offset, 800);
            EXPECT_EQ(r.clock.pendingTimers(), 0);
            continue;
        }
        EXPECT_EQ(r.offset, 0);  // nothing moves before the first frame
        int at = 0;
        for (int ms : {16, 80, 160, 240, 320}) {
            r.advance(ms - at);
            at = ms;
            EXPECT_NEAR(r.offset, 800 * (ms / 320.0), 1e-6) << ms;
            EXPECT_NEAR(Inspection(r.tree).findId(40)->frame().top(), 800 - r.offset, 1e-6) << ms;
        }
        EXPECT_EQ(r.clock.pendingTimers(), 0);
    }
}

TEST(AnimatedScroll, StillWindowsJump) {
    for (auto key : {0, 1}) {
        Environment environment;
        if (key == 0) environment.set<ReduceMotion>(true);
        if (key == 1) environment.set<MotionPaused>(true);
        Reader r(environment);
        withAnimation(Animation::spring(0.3, 0.85), [&] { r.proxy->scrollTo(40, UnitPoint::top); });
        r.tree.refresh();
        EXPECT_EQ(r.offset, 800) << key;
        EXPECT_EQ(r.clock.pendingTimers(), 0) << key;
    }
}

// Each frame redraws only what changed and still matches a whole drawing; the rows are found under the
// pointer where they are shown.
TEST(AnimatedScroll, FramesDrawAndHitWhereTheContentIs) {
    Reader r;
    QImage shown = r.tree.render(1);
    withAnimation(Animation::spring(0.3, 0.85), [&] { r.proxy->scrollTo(60, UnitPoint::bottom); });
    r.tree.refresh();
    for (int frame = 0; frame < 40; ++frame) {
        r.advance(16);
        r.tree.paintDamage(shown, 1);
        ASSERT_EQ(shown, r.tree.render(1)) << frame;
        // A row well inside the view, where the layout puts it on screen.
        const QString text = QString("row %1").arg(int(r.offset / 20) + 4);
        const QPointF centre = Inspection(r.tree).findText(text)->frame().center();
        std::vector<Hit> path = hitTest(r.tree, centre);
        ASSERT_FALSE(path.empty());
        const Element* row = path.back().element;
        ASSERT_TRUE(row->text) << frame << " at " << r.offset;
        EXPECT_EQ(row->text->shown, text) << frame << " at " << r.offset;
    }
    r.advance(1000);
    EXPECT_EQ(r.offset, 61 * 20 - 200);
    EXPECT_EQ(r.clock.pendingTimers(), 0);
}

TEST(AnimatedScroll, TheUsersScrollStopsItAndANewTargetCarriesOn) {
    Reader r;
    withAnimation(Animation::linear(0.32), [&] { r.proxy->scrollTo(40, UnitPoint::top); });
    r.tree.refresh();
    r.advance(160);
    ASSERT_NEAR(r.offset, 400, 1e-6);

    // Retargeted halfway: it goes on from where it stands, not from the start.
    withAnimation(Animation::linear(0.32), [&] { r.proxy->scrollTo(80, UnitPoint::top); });
    r.tree.refresh();
    EXPECT_NEAR(r.offset, 400, 1e-6);
    r.advance(160);
    EXPECT_NEAR(r.offset, 400 + (1600 - 400) * 0.5, 1e-6);

    // A wheel scroll takes over from there, and the animation moves it no more.
    r.wheel(-30);
    r.tree.refresh();
    EXPECT_NEAR(r.offset, 1030, 1e-6);
    r.advance(500);
    EXPECT_NEAR(r.offset, 1030, 1e-6);
    EXPECT_EQ(r.clock.pendingTimers(), 0);

    // A later animated scroll starts from where the user left it.
    withAnimation(Animation::linear(0.32), [&] { r.proxy->scrollTo(0, UnitPoint::top); });
    r.tree.refresh();
    r.advance(160);
    EXPECT_NEAR(r.offset, 1030 / 2.0, 1e-6);
}

}  // namespace
}  // namespace island::ui
