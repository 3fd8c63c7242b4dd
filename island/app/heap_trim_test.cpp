/*
 * Checks when the trim runs, using a manual clock and a counter in place of the real trim, so no
 * test waits.
 */
#include "island/app/heap_trim.h"

#include <gtest/gtest.h>

namespace island::app {
namespace {

struct HeapTrimTest : ::testing::Test {
    ManualClock clock;
    int trims = 0;
    // Declared last because it refers to `clock` and its callback to `trims`.
    HeapTrim trim{clock, [this] { ++trims; }};
};

TEST_F(HeapTrimTest, TrimsOnceADelayAfterSettlingHidden) {
    trim.settledHidden();
    // Stops one tick short, so the next advance lands exactly on the due time.
    clock.advance(HeapTrim::delay - Duration(1));
    EXPECT_EQ(trims, 0);
    clock.advance(Duration(1));
    EXPECT_EQ(trims, 1);
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(trims, 1);
}

TEST_F(HeapTrimTest, AShowBeforeItIsDueTakesTheTrimBack) {
    trim.settledHidden();
    clock.advance(HeapTrim::delay / 2);
    trim.showing();
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(trims, 0);
    EXPECT_EQ(clock.pendingTimers(), 0);

    // Hidden again, the trim comes back.
    trim.settledHidden();
    clock.advance(HeapTrim::delay);
    EXPECT_EQ(trims, 1);
}

TEST_F(HeapTrimTest, SettlingTwiceTrimsOnceFromTheLastTime) {
    trim.settledHidden();
    clock.advance(HeapTrim::delay / 2);
    trim.settledHidden();
    clock.advance(HeapTrim::delay / 2);
    // A full delay has passed since the first call, but only half since the second.
    EXPECT_EQ(trims, 0);
    clock.advance(HeapTrim::delay / 2);
    EXPECT_EQ(trims, 1);
}

}  // namespace
}  // namespace island::app
