// The progress spinner steps on the tree's clock and stands still, with no timer, when motion is off.
#include "island/ui/progress_view.h"

#include <gtest/gtest.h>

#include "island/ui/tree.h"

namespace island::ui {
namespace {

TEST(ProgressView, StepsRoundOnTheClockAndStandsStillWhenMotionIsOff) {
    struct Case {
        const char* name;
        bool reduceMotion;
        bool paused;
        bool moves;
    };
    const Case cases[] = {
        {"moving", false, false, true},
        {"reduce motion", true, false, false},
        {"off screen", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Tree tree;
        tree.setClock(clock);
        tree.setOnStateChange([&] { tree.refresh(); });
        Environment environment;
        environment.set<ReduceMotion>(c.reduceMotion);
        environment.set<MotionPaused>(c.paused);
        tree.update(ProgressView().foregroundStyle(Color::white()), {16, 16}, environment);
        EXPECT_EQ(clock.pendingTimers(), c.moves ? 1 : 0);
        QImage first = tree.render(2);
        clock.advance(std::chrono::milliseconds(83));
        QImage next = tree.render(2);
        EXPECT_EQ(next != first, c.moves);
        if (c.moves) {
            EXPECT_FALSE(tree.damage().isEmpty());
            // Twelve steps make a whole turn.
            clock.advance(std::chrono::milliseconds(83 * 11));
            EXPECT_EQ(tree.render(2), first);
        }
    }
}

}  // namespace
}  // namespace island::ui
