#include "island/shell/pinch.h"

#include <gtest/gtest.h>

namespace island {
namespace {

TEST(PinchTest, ASpreadShowsOnceAndAPinchBackHides) {
    PinchTracker pinch;
    bool transcript = false;
    int changes = 0;
    auto step = [&](double delta) {
        if (auto wanted = pinch.step(delta, true, transcript)) {
            transcript = *wanted;
            ++changes;
        }
    };
    pinch.begin(true);
    step(0.1);
    EXPECT_EQ(changes, 0);
    step(0.1);  // 0.2: shown
    EXPECT_TRUE(transcript);
    step(0.1);
    EXPECT_EQ(changes, 1) << "at most once per direction";
    step(-0.3);  // back to 0.0: nothing
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(transcript);
    step(-0.2);  // -0.2: hidden
    EXPECT_FALSE(transcript);
    EXPECT_EQ(changes, 2);
}

TEST(PinchTest, AGestureFromElsewhereOrAHiddenIslandDoesNothing) {
    PinchTracker pinch;
    pinch.begin(false);
    EXPECT_EQ(pinch.step(0.5, true, false), std::nullopt);
    pinch.begin(true);
    EXPECT_EQ(pinch.step(0.5, false, false), std::nullopt);
    pinch.begin(true);
    EXPECT_EQ(pinch.step(0.5, true, false), true) << "each gesture starts from zero";
}

}  // namespace
}  // namespace island
