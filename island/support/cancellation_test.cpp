/*
 * Checks that cancelling through one copy runs a live action once, skips a dropped one, and that
 * late registration runs immediately.
 */
#include "island/support/cancellation.h"

#include <gtest/gtest.h>

namespace island {
namespace {

TEST(CancellationTest, RunsLiveRegistrationsOnceAndDroppedOnesNever) {
    Cancellation cancellation;
    int kept = 0, dropped = 0;
    auto registration = cancellation.onCancel([&] { ++kept; });
    { auto gone = cancellation.onCancel([&] { ++dropped; }); }
    Cancellation copy = cancellation;
    copy.cancel();
    // The flag set through the copy makes this call return early, so kept stays 1.
    cancellation.cancel();
    EXPECT_TRUE(cancellation.isCancelled());
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
}

TEST(CancellationTest, RegisteringAfterCancelRunsAtOnce) {
    Cancellation cancellation;
    cancellation.cancel();
    bool ran = false;
    auto registration = cancellation.onCancel([&] { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace island
