/*
 * Drives the pinch tracker with scripted magnification steps and the touchpad check with hand-made
 * device lists. The tracker's answers depend on the transcript state passed in, so the first test
 * feeds each answer back, as a real caller has to.
 */
#include "island/shell/pinch.h"

#include <gtest/gtest.h>

namespace island {
namespace {

TEST(PinchTest, ASpreadShowsOnceAndAPinchBackHides) {
    PinchTracker pinch;
    bool transcript = false;
    int changes = 0;
    // Applies an answer before the next step; without this the third spread would be answered
    // again and counted as a second change.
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
    // The total is about 0.0, inside both thresholds, so the transcript stays shown.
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
    // With the island hidden the step returns before adding its delta, even though the gesture
    // began over the panel.
    EXPECT_EQ(pinch.step(0.5, false, false), std::nullopt);
    pinch.begin(true);
    EXPECT_EQ(pinch.step(0.5, true, false), true) << "each gesture starts from zero";
}

// Only a touchpad gives the island a pinch; a mouse, a keyboard or a touchscreen does not.
TEST(PinchTest, APinchIsThereOnlyWithATouchpad) {
    QInputDevice mouse("mouse", 2, QInputDevice::DeviceType::Mouse);
    QInputDevice keyboard("keyboard", 3, QInputDevice::DeviceType::Keyboard);
    QInputDevice screen("screen", 4, QInputDevice::DeviceType::TouchScreen);
    QInputDevice touchpad("touchpad", 5, QInputDevice::DeviceType::TouchPad);
    const struct {
        QList<const QInputDevice*> devices;
        bool pinch;
    } cases[] = {
        {{}, false},
        {{&mouse, &keyboard}, false},
        {{&mouse, &screen}, false},
        {{&mouse, &keyboard, &touchpad}, true},
        {{nullptr, &touchpad}, true},
    };
    // The null entry stands before the touchpad, so this also checks that the search goes on past
    // it.
    for (const auto& c : cases) EXPECT_EQ(pinchAvailable(c.devices), c.pinch) << c.devices.size();
    // The offscreen platform of the tests has no touchpad.
    EXPECT_FALSE(pinchAvailable());
}

}  // namespace
}  // namespace island
