/*
 * Checks panel placement and the choice of main screen with tables of made-up screens, so no
 * display is needed. The expected rectangles are literal numbers, so a change to the panel size or
 * the bottom margin has to be carried into the tables. Device rectangles matter only to the main
 * screen tests; placement reads the frame, the usable area and the top inset.
 */
#include "island/shell/placement.h"

#include <gtest/gtest.h>

namespace island {
namespace {

// One row: the arguments of the placement call, then the place expected from it.
struct PlacementCase {
    const char* name;
    std::vector<ScreenArea> screens;
    int primary;
    Placement placement;
    QRect frame;
    int screen;
    int notchHeight;
};

TEST(PlacementTest, PanelsGoToTheChosenScreensEdge) {
    ScreenArea plain{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 0, {0, 0, 1920, 1080}};
    // A desktop panel 40 px high along the bottom and a dock 100 px wide on the left.
    ScreenArea docked{{0, 0, 1920, 1080}, {100, 0, 1820, 1040}, 0, {0, 0, 1920, 1080}};
    // Starts at x 1920, so its panel does at 1920 + 640 - 284 = 2276, and at the bottom at y 1024
    // + 12 - 680 = 356.
    ScreenArea right{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, 0, {1920, 0, 1280, 1024}};
    // Has the same frame as the plain right screen, but its inset of 32 makes the notch placement
    // choose it over main screen 0 and comes back as the notch height.
    ScreenArea notched{{1920, 0, 1280, 1024}, {1920, 32, 1280, 992}, 32, {1920, 0, 1280, 1024}};
    const PlacementCase cases[] = {
        {"notch on the main screen", {plain}, 0, Placement::notch, {676, 0, 568, 680}, 0, 0},
        {"bottom hangs below the usable area", {plain}, 0, Placement::bottom, {676, 412, 568, 680}, 0, 0},
        {"bottom centres on the usable area", {docked}, 0, Placement::bottom, {726, 372, 568, 680}, 0, 0},
        {"notch centres on the whole screen", {docked}, 0, Placement::notch, {676, 0, 568, 680}, 0, 0},
        {"the main screen need not be first", {plain, right}, 1, Placement::notch, {2276, 0, 568, 680}, 1, 0},
        {"no main screen takes the first",
         {right, plain},
         -1,
         Placement::bottom,
         {2276, 356, 568, 680},
         0,
         0},
        {"a notched screen wins for notch",
         {plain, notched},
         0,
         Placement::notch,
         {2276, 0, 568, 680},
         1,
         32},
        {"bottom ignores the notch", {plain, notched}, 0, Placement::bottom, {676, 412, 568, 680}, 0, 0},
    };
    for (const auto& c : cases) {
        auto place = placePanels(c.screens, c.primary, c.placement);
        // Stops the test here, since the checks below read the place.
        ASSERT_TRUE(place) << c.name;
        EXPECT_EQ(place->frame, c.frame) << c.name;
        EXPECT_EQ(place->screen, c.screen) << c.name;
        EXPECT_EQ(place->notchHeight, c.notchHeight) << c.name;
    }
}

TEST(PlacementTest, TheMainScreenIsWhereTheUserWorks) {
    // Two monitors side by side on one X screen, the right one primary; at scale 2 Qt halves their sizes
    // about their origins, so only the device rectangles say which pixels each covers.
    ScreenArea left{{0, 0, 960, 540}, {0, 0, 960, 540}, 0, {0, 0, 1920, 1080}};
    // In device pixels this screen covers x 1920 to 3199 and y 0 to 1023. The cases probe those
    // edges: (1920, 1023) is still on it, while (3200, 0) and (2500, 1050) are off it.
    ScreenArea right{{1920, 0, 640, 512}, {1920, 0, 640, 512}, 0, {1920, 0, 1280, 1024}};
    struct Case {
        const char* name;
        WorkSpot spot;
        int primary;
        int screen;
    };
    // The point (100, 900) is on the left screen only by its device rectangle; its Qt frame ends
    // at y 539.
    const Case cases[] = {
        {"the active window's centre decides", {QPoint(2500, 500), QPoint(10, 10)}, 0, 1},
        {"over the pointer", {QPoint(100, 900), QPoint(2000, 10)}, 1, 0},
        {"a centre below the right monitor is on neither", {QPoint(2500, 1050), QPoint(1919, 0)}, 1, 0},
        {"the pointer without an active window", {std::nullopt, QPoint(1920, 1023)}, 0, 1},
        {"the primary when nothing is known", {}, 1, 1},
        {"the primary when both are off every screen", {QPoint(-5, 0), QPoint(3200, 0)}, 0, 0},
        {"no primary either", {}, -1, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(mainScreen({left, right}, c.spot, c.primary), c.screen) << c.name;
    // With no screens both points are passed over and the given -1 comes back.
    EXPECT_EQ(mainScreen({}, {QPoint(1, 1), QPoint(1, 1)}, -1), -1);
}

TEST(PlacementTest, NoScreensNoPlace) {
    EXPECT_FALSE(placePanels({}, 0, Placement::notch));
}

}  // namespace
}  // namespace island
