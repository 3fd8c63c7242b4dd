/*
 * Checks the pill's headline, its once-per-visit dwell, its glow and its clicks under a notch. The
 * dwell cases share a fixture that counts actions in `acted` and drives a hosted tree by hand:
 * pointer moves open and end a visit, and advancing the host runs the dwell down. The other cases
 * build the pill directly, as a still inspection or in a host of their own.
 */
#include "island/views/pills/attention_pill.h"

#include <gtest/gtest.h>

#include "island/views/pills/pill_test_support.h"
#include "island/views/style/palette.h"

namespace island::views {
namespace {

using namespace std::chrono_literals;
using testing::Hosted;

TEST(AttentionPill, CountsTasksInTheHeadline) {
    const std::pair<int, const char*> cases[] = {
        {0, "0 tasks need attention"}, {1, "1 task needs attention"}, {2, "2 tasks need attention"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(attentionHeadline(count), text);
    ui::Inspection pill(AttentionPill({.count = 3}), {568, 200});
    EXPECT_TRUE(pill.findText("3 tasks need attention"));
}

class Dwelling : public ::testing::Test {
  protected:
    Hosted host;
    int acted = 0;
    bool present = true;

    void SetUp() override { show(); }
    // Showing again with `present` flipped takes the pill out of the same hosted tree, which is
    // how a test makes it disappear in mid-dwell.
    void show() {
        host.show(ui::If(present, [&] {
            return AttentionPill({.notch = true, .count = 1, .action = [this] { ++acted; }});
        }));
    }
    QPointF pill() { return host.centreOf("1 task needs attention"); }
};

TEST_F(Dwelling, PassingAcrossDoesNothingRestingActsOncePerVisit) {
    host.pointer->move(pill());
    host.advance(100ms);
    // Leaving cancels the 150 ms timer 100 ms in, so the further second finds nothing left to
    // fire.
    host.pointer->leave();
    host.advance(1s);
    EXPECT_EQ(acted, 0) << "passed across in under 0.15 s";

    host.pointer->move(pill());
    host.advance(149ms);
    EXPECT_EQ(acted, 0);
    host.advance(1ms);
    EXPECT_EQ(acted, 1);
    // A move inside the pill opens no new visit, so `acted` stays set and no second dwell starts.
    host.pointer->move(pill() + QPointF(3, 0));
    host.advance(2s);
    EXPECT_EQ(acted, 1) << "resting on longer acts no more";

    host.pointer->leave();
    host.settle();
    // Leaving does not clear the once-per-visit flag; this entry does.
    host.pointer->move(pill());
    host.advance(150ms);
    EXPECT_EQ(acted, 2) << "a new visit acts again";
}

TEST_F(Dwelling, AClickDuringTheDwellActsOnceAndTheDwellNoMore) {
    host.pointer->move(pill());
    host.advance(50ms);
    host.click(pill());
    EXPECT_EQ(acted, 1);
    host.advance(1s);
    EXPECT_EQ(acted, 1) << "the click cancelled the dwell";
    host.click(pill());
    EXPECT_EQ(acted, 1) << "once per visit";
}

TEST_F(Dwelling, APillTakenAwayWhileThePointerRestsActsNoMore) {
    host.pointer->move(pill());
    host.advance(100ms);
    present = false;
    show();
    host.advance(1s);
    EXPECT_EQ(acted, 0);
    // The count shows that the timer itself is gone, not just that its callback found nothing to
    // run.
    EXPECT_EQ(host.clock.pendingTimers(), 0);
}

TEST(AttentionPill, GlowsInTheWaitingColourOnlyWhenAsked) {
    const QColor amber = style::waitingColor().resolve(ui::ColorScheme::dark);
    for (const bool glowing : {false, true}) {
        ui::Inspection pill(AttentionPill({.count = 1, .glowing = glowing}), {568, 200});
        int rims = 0;
        for (const auto& shape : pill.findAll(ui::NodeKind::shape)) {
            const QColor colour = shape.color();
            // The headline's dot has the same fill, so the width test leaves it out and counts
            // just the rim. `rgb()` ignores alpha, so a translucent rim still matches.
            if (colour.rgb() == amber.rgb() && shape.frame().width() > 100) ++rims;
        }
        EXPECT_EQ(rims, glowing ? 1 : 0) << (glowing ? "glowing" : "quiet");
    }
}

TEST(AttentionPill, WithABotAtTheNotchAClickOnTheHangingDropActs) {
    Hosted host;
    host.environment.set<ui::ReduceMotion>(true);
    int acted = 0;
    Bot bot;
    bot.id = "b1";
    bot.name = "Helper";
    host.show(AttentionPill({.notch = true, .count = 1, .bot = bot, .action = [&] { ++acted; }}));
    host.settle();
    const auto face = host.inspect().findLabel("Helper");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->opacity(), 1) << "out at once under reduce motion";
    const QRectF text = host.inspect().findText("1 task needs attention")->frame();
    // The drop's centre lies 24 points below the pill's bottom edge (10 points of padding under the text).
    const QPointF drop(text.center().x(), text.bottom() + 10 + 24);
    EXPECT_NEAR(face->frame().center().y(), drop.y(), 1);
    host.click(drop);
    EXPECT_EQ(acted, 1);
    host.click(drop + QPointF(60, 0));
    EXPECT_EQ(acted, 1) << "beside the drop nothing takes the click";
}

}  // namespace
}  // namespace island::views
