/*
 * Runs the orb views in a real view tree on a hand-driven clock and judges them by their pixels,
 * labels and pending timers. A pending timer stands for work still to come, so a count of zero
 * shows that a view is paused or at rest. Repeated calls to show update one tree, so a view shown
 * again in the same place keeps its state, and the tests use this to follow an orb through changes
 * of dictation state.
 */
#include "island/orbs/orb_views.h"

#include <gtest/gtest.h>

#include "island/ui/environment.h"
#include "island/ui/inspect.h"
#include "island/ui/tree.h"

namespace island::orbs {
namespace {

using namespace std::chrono_literals;
using ui::Environment;
using ui::Inspection;
using ui::Tree;
using ui::View;

// Stands in for the screen: it notes each rectangle asked for and answers with a plain green
// picture of that size, a colour the lens test can find again in the drawn orb.
class FakeGrabber final : public ScreenGrabber {
  public:
    QImage grab(QScreen&, const QRect& rect) override {
        rects.push_back(rect);
        QImage picture(rect.size(), QImage::Format_RGB32);
        picture.fill(Qt::green);
        return picture;
    }
    std::vector<QRect> rects;
};

class OrbViewsTest : public ::testing::Test {
  protected:
    // The clock goes in before the first update, so the views take their time and timers from it.
    OrbViewsTest() { tree.setClock(clock); }

    void show(const View& view, bool hidden = false, bool reduceMotion = false) {
        Environment environment;
        environment.set<ui::MotionPaused>(hidden);
        environment.set<ui::ReduceMotion>(reduceMotion);
        tree.update(view, {120, 120}, environment);
    }
    // Runs the clock and the passes it asks for, as the host does.
    void run(std::chrono::milliseconds span) {
        // Whole steps of 17 ms can overshoot the span: 500 ms takes 30 steps, which is 510 ms.
        for (auto step = 0ms; step < span; step += 17ms) {
            clock.advance(17ms);
            if (tree.needsRefresh()) tree.refresh();
        }
    }
    // The tree is 120 points wide and is drawn at 2 pixels a point, so pixel 120 is its middle.
    QColor centre() { return tree.render(2).pixelColor(120, 120); }

    ManualClock clock;
    Tree tree;
};

TEST_F(OrbViewsTest, VoiceOrbDrawsAndRestsThreeSecondsAfterIdle) {
    show(VoiceOrb(80, 0.05f, Dictation::recording));
    EXPECT_EQ(centre().alpha(), 255);
    // Pixel 2 lies 1 point from the corner, outside the orb, and must stay clear.
    EXPECT_EQ(tree.render(2).pixelColor(2, 2).alpha(), 0);
    run(500ms);
    EXPECT_GT(clock.pendingTimers(), 0) << "animating";

    show(VoiceOrb(80, 0, Dictation::idle));
    // 171 steps make 2907 ms, just short of the 3 s rest; the 12 steps of the next run bring it to
    // 3111 ms, just past it.
    run(2900ms);
    EXPECT_GT(clock.pendingTimers(), 0);
    run(200ms);
    EXPECT_EQ(clock.pendingTimers(), 0) << "resting: no frames, no timers";
    show(VoiceOrb(80, 0, Dictation::starting));  // any change of state wakes it
    EXPECT_GT(clock.pendingTimers(), 0);
}

TEST_F(OrbViewsTest, AHiddenIslandDoesNoOrbWorkAtAll) {
    show(ui::VStack({VoiceOrb(40, 0.05f, Dictation::recording), TypingDots(),
                     OrbView(Orb(OrbState::working, OrbVariant::default_, 16))}),
         true);
    EXPECT_EQ(clock.pendingTimers(), 0);
    // Counting body runs also catches work that leaves no timer behind.
    long runs = tree.bodyRuns();
    run(5000ms);
    EXPECT_EQ(tree.bodyRuns(), runs);
    show(ui::VStack({VoiceOrb(40, 0, Dictation::idle), TypingDots(),
                     OrbView(Orb(OrbState::working, OrbVariant::default_, 16))}),
         true);
    // Five seconds is longer than the 3 s rest, so a rest timer set while hidden would have had
    // time to matter.
    run(5000ms);
    EXPECT_EQ(clock.pendingTimers(), 0) << "no rest timer while hidden either";
}

TEST_F(OrbViewsTest, DotOrbAnimatesUnlessPausedOrStill) {
    show(OrbView(Orb(OrbState::working, OrbVariant::default_, 64, 1, false, "Working"))
             .foregroundStyle(ui::Color::white()));
    EXPECT_GT(clock.pendingTimers(), 0);
    EXPECT_TRUE(Inspection(tree).findLabel("Working"));
    QImage image = tree.render(2);
    // Counts pixels with any opacity. The limit of 200 out of 57,600 shows that dots were drawn
    // without fixing their pattern.
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) lit += image.pixelColor(x, y).alpha() > 0;
    }
    EXPECT_GT(lit, 200);
    // The fifth argument pauses the orb itself; the case after it leaves that off and asks for
    // reduced motion instead.
    show(OrbView(Orb(OrbState::working, OrbVariant::default_, 64, 1, true)));
    EXPECT_EQ(clock.pendingTimers(), 0);
    show(OrbView(Orb(OrbState::working, OrbVariant::default_, 64)), false, true);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(OrbViewsTest, LensOrbGrabsWhileRecordingAndStopsAfter) {
    FakeGrabber grabber;
    Backdrop backdrop(clock, grabber);
    QWindow window;
    window.setGeometry(100, 0, 568, 680);
    backdrop.setWindow(&window);
    show(LensOrb(80, 0.05f, Dictation::recording, backdrop));
    EXPECT_TRUE(backdrop.live());
    ASSERT_FALSE(grabber.rects.empty());
    EXPECT_EQ(grabber.rects.back().size(), QSize(96, 96));
    run(300ms);
    // The grabbed picture is pure green, so more green than red at the centre means it reached the
    // lens.
    EXPECT_EQ(centre().green() > centre().red(), true) << "the picture shows through the glass";
    show(LensOrb(80, 0, Dictation::transcribing, backdrop));
    EXPECT_FALSE(backdrop.live());
    EXPECT_TRUE(backdrop.image().isNull());
    show(LensOrb(80, 0.05f, Dictation::recording, backdrop));
    EXPECT_TRUE(backdrop.live());
    // Taking the orb out of the tree runs its disappear handler. The backdrop is a local that dies
    // before the fixture's tree, so the orb must be gone by the end of the test.
    show(ui::EmptyView());
    EXPECT_FALSE(backdrop.live()) << "the orb went away";
}

TEST_F(OrbViewsTest, BotFaceShowsTheFaceOrAClearSquare) {
    Bot bot;
    bot.id = "reviewer";
    bot.avatar = BotAvatar{"circle", 200};
    show(BotFace(bot, 40));
    EXPECT_EQ(centre().alpha(), 255);
    EXPECT_EQ(Inspection(tree).findAll(ui::NodeKind::image).size(), 1u);
}

TEST_F(OrbViewsTest, TypingDotsAndRecordingTimer) {
    show(TypingDots());
    EXPECT_TRUE(Inspection(tree).findLabel("Working"));
    EXPECT_GT(clock.pendingTimers(), 0);
    show(TypingDots(), false, true);
    EXPECT_EQ(clock.pendingTimers(), 0);

    // 61.9 s shows as 1:01, as part seconds are dropped. The next tick is due 100 ms later, and
    // the 204 ms of the run below pass it.
    show(RecordingTimer(clock.now() - 61900ms));
    EXPECT_TRUE(Inspection(tree).findText("1:01"));
    run(200ms);
    EXPECT_TRUE(Inspection(tree).findText("1:02"));
    show(RecordingTimer(std::nullopt));
    EXPECT_TRUE(Inspection(tree).findText("0:00"));
}

}  // namespace
}  // namespace island::orbs
