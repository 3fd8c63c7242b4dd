// Sideways swipes in the image viewer, and sideways scrolls with nowhere to go, as event sequences.
#include "island/shell/viewer_swipe.h"

#include <gtest/gtest.h>

#include <QWheelEvent>
#include <vector>

namespace island {
namespace {

using Phase = Scroll::Phase;

Scroll began() {
    return {Phase::began, 0, 0, false};
}
// With the defaults the event is purely horizontal and not inverted, so a positive dx drives
// swiped_ negative and yields step 1.
Scroll changed(double dx, double dy = 0, bool inverted = false) {
    return {Phase::changed, dx, dy, inverted};
}
Scroll wheel(double dx, double dy = 0) {
    return {Phase::none, dx, dy, false};
}

struct SwipeCase {
    const char* name;
    std::vector<Scroll> events;
    std::vector<int> steps;  // the steps the whole sequence made, in order
};

TEST(ViewerSwipe, StepsOncePerSwipeInTheViewer) {
    // The distances sit around the limits. 10 + 10 + 11 makes 31, just past 30, so only the last
    // event steps. In the mostly vertical case the (20, 30) event is skipped and 20 points remain.
    // The half notches count 30 + 29.5 + 0.5 = 60, which just reaches the wheel's limit.
    const SwipeCase cases[] = {
        {"20 points does not step", {began(), changed(10), changed(10)}, {}},
        {"past 30 points steps once", {began(), changed(10), changed(10), changed(11)}, {1}},
        {"the same swipe never steps twice", {began(), changed(31), changed(40), changed(-90)}, {1}},
        {"the other way steps back", {began(), changed(-31)}, {-1}},
        {"inverted devices step the other way", {began(), changed(31, 0, true)}, {-1}},
        {"a mostly vertical move adds nothing", {began(), changed(20, 30), changed(20)}, {}},
        {"a new swipe starts from nothing", {began(), changed(25), began(), changed(25)}, {}},
        {"each swipe steps once", {began(), changed(31), began(), changed(31)}, {1, 1}},
        {"a wheel notch steps once", {wheel(120), wheel(-120), wheel(-120)}, {1, -1, -1}},
        {"half notches add up", {wheel(60), wheel(59), wheel(1)}, {1}},
        {"a vertical wheel does not step", {wheel(0, 120)}, {}},
    };
    for (const SwipeCase& c : cases) {
        // A fresh object per case keeps distance and latch from leaking into the next; within a
        // case they must persist.
        ViewerSwipe swipe;
        std::vector<int> steps;
        for (const Scroll& event : c.events) {
            auto result = swipe.scroll(event, true, false);
            EXPECT_TRUE(result.swallow) << c.name << ": the viewer takes every scroll";
            if (result.step) steps.push_back(*result.step);
        }
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

// With `viewing` false, only a strictly sideways scroll with nothing to follow it is swallowed.
// The (10, 10) row pins the tie: equal deltas do not count as sideways.
TEST(ViewerSwipe, SidewaysScrollsWithNowhereToGoAreSwallowed) {
    struct Row {
        Scroll event;
        bool scrollable;
        bool swallowed;
    };
    const Row rows[] = {
        {changed(20, 5), false, true},   {changed(20, 5), true, false}, {changed(5, 20), false, false},
        {changed(10, 10), false, false}, {wheel(120), false, true},     {wheel(0, -120), false, false},
    };
    for (const Row& row : rows) {
        ViewerSwipe swipe;
        auto result = swipe.scroll(row.event, false, row.scrollable);
        // Comparing whole results also checks that no step is made outside the viewer. The extra
        // parentheses keep the comma in the braces from splitting the macro's arguments.
        EXPECT_EQ(result, (ViewerSwipe::Result{row.swallowed, std::nullopt}))
            << row.event.dx << "," << row.event.dy << " scrollable " << row.scrollable;
    }
}

TEST(ViewerSwipe, ReadsTrackpadPointsAndWheelAngles) {
    // Both deltas are set and differ, 12 against 96, so the check shows that a phased event is
    // read from its pixels.
    QWheelEvent trackpad({1, 1}, {1, 1}, QPoint(12, -3), QPoint(96, -24), Qt::NoButton, Qt::NoModifier,
                         Qt::ScrollUpdate, true);
    Scroll fromTrackpad = scrollFrom(trackpad);
    EXPECT_EQ(fromTrackpad.phase, Phase::changed);
    EXPECT_EQ(fromTrackpad.dx, 12);
    EXPECT_EQ(fromTrackpad.dy, -3);
    EXPECT_TRUE(fromTrackpad.inverted);

    // Without a phase and with null pixels, the angle of -120 must come through unscaled; scroll()
    // does the conversion to points.
    QWheelEvent notch({1, 1}, {1, 1}, QPoint(), QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    Scroll fromWheel = scrollFrom(notch);
    EXPECT_EQ(fromWheel.phase, Phase::none);
    EXPECT_EQ(fromWheel.dx, -120);
    EXPECT_FALSE(fromWheel.inverted);
}

}  // namespace
}  // namespace island
