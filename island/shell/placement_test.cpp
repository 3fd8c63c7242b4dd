#include "island/shell/placement.h"

#include <gtest/gtest.h>

namespace island {
namespace {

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
    ScreenArea plain{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 0};
    // A desktop panel 40 px high along the bottom and a dock 100 px wide on the left.
    ScreenArea docked{{0, 0, 1920, 1080}, {100, 0, 1820, 1040}, 0};
    ScreenArea right{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, 0};
    ScreenArea notched{{1920, 0, 1280, 1024}, {1920, 32, 1280, 992}, 32};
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
        ASSERT_TRUE(place) << c.name;
        EXPECT_EQ(place->frame, c.frame) << c.name;
        EXPECT_EQ(place->screen, c.screen) << c.name;
        EXPECT_EQ(place->notchHeight, c.notchHeight) << c.name;
    }
}

TEST(PlacementTest, NoScreensNoPlace) {
    EXPECT_FALSE(placePanels({}, 0, Placement::notch));
}

}  // namespace
}  // namespace island
