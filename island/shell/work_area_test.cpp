/*
 * Checks how dock struts become usable screen areas, against rectangles worked out by hand. The
 * helpers build raw property values, takeDockStruts() rewrites `available` in a vector of screens,
 * and the tests compare the outcome. A table of layouts runs over two adjoining monitors; the
 * remaining tests cover a published work area, a scaled screen and a panel placed above a dock.
 */
#include "island/shell/work_area.h"

#include <gtest/gtest.h>

namespace island {
namespace {

// _NET_WM_STRUT_PARTIAL's twelve values: the four depths, then each edge's start and end.
std::vector<std::uint32_t> partial(std::uint32_t left, std::uint32_t right, std::uint32_t top,
                                   std::uint32_t bottom, std::array<std::uint32_t, 8> spans) {
    std::vector<std::uint32_t> values{left, right, top, bottom};
    values.insert(values.end(), spans.begin(), spans.end());
    return values;
}

// The bottom is edge 3, so its span sits at indices 4 + 2 * 3 = 10 and 11, the last two values.
std::vector<std::uint32_t> bottomSpan(std::uint32_t depth, std::uint32_t start, std::uint32_t end) {
    return partial(0, 0, 0, depth, {0, 0, 0, 0, 0, 0, start, end});
}

// The private desktop's X screen split into two monitors side by side.
const ScreenArea leftMonitor{{0, 0, 960, 1080}, {0, 0, 960, 1080}, 0, {0, 0, 960, 1080}};
// Starts at x 960, right after the left monitor's last column 959, so spans ending at 959 or
// starting at 960 touch one monitor only.
const ScreenArea rightMonitor{{960, 0, 960, 1080}, {960, 0, 960, 1080}, 0, {960, 0, 960, 1080}};

TEST(WorkAreaTest, DocksKeepTheirStripOfTheirOwnMonitorOnly) {
    struct Case {
        const char* name;
        std::vector<WindowStruts> windows;
        QRect left, right;  // the usable areas that follow
    };
    // In the stacked case the second strut alone would start at row 1080 - 30 = 1050, but its
    // window's top at 1030 pulls the strip up, leaving 1030 rows. In the last case a depth of 5000
    // puts the area's bottom above its top, so the whole monitor comes back. The right panel spans
    // only rows 100 to 600, yet narrows the full height to 930 columns.
    const Case cases[] = {
        {"a bar along the bottom of the left monitor",
         {{bottomSpan(20, 0, 959), {}, QRect(0, 1060, 960, 20)}},
         {0, 0, 960, 1060},
         {960, 0, 960, 1080}},
        {"a bar along the bottom of the right monitor",
         {{bottomSpan(20, 960, 1919), {}, std::nullopt}},
         {0, 0, 960, 1080},
         {960, 0, 960, 1060}},
        {"one bar across both monitors",
         {{bottomSpan(24, 0, 1919), {}, std::nullopt}},
         {0, 0, 960, 1056},
         {960, 0, 960, 1056}},
        {"a panel on the left edge and one on the right",
         {{partial(48, 0, 0, 0, {0, 1079, 0, 0, 0, 0, 0, 0}), {}, std::nullopt},
          {partial(0, 30, 0, 0, {0, 0, 100, 600, 0, 0, 0, 0}), {}, std::nullopt}},
         {48, 0, 912, 1080},
         {960, 0, 930, 1080}},
        {"the older strut spans the whole edge",
         {{{}, {0, 0, 32, 0}, std::nullopt}},
         {0, 32, 960, 1048},
         {960, 32, 960, 1048}},
        {"the partial strut holds over the older one",
         {{bottomSpan(20, 0, 959), {0, 0, 0, 200}, std::nullopt}},
         {0, 0, 960, 1060},
         {960, 0, 960, 1080}},
        // i3 stacks its docks: the second bar sits above the first, further in than its own strut says.
        {"stacked docks keep up to the highest",
         {{bottomSpan(20, 0, 1919), {}, QRect(0, 1060, 1920, 20)},
          {bottomSpan(30, 0, 959), {}, QRect(0, 1030, 960, 30)}},
         {0, 0, 960, 1030},
         {960, 0, 960, 1060}},
        {"a dock's window at the other end of the monitor reaches no further",
         {{bottomSpan(20, 0, 959), {}, QRect(0, 0, 960, 20)}},
         {0, 0, 960, 1060},
         {960, 0, 960, 1080}},
        {"malformed properties say nothing",
         {{{0, 0, 0, 20}, {1, 2}, std::nullopt}},
         {0, 0, 960, 1080},
         {960, 0, 960, 1080}},
        {"a strut that would leave nothing is not taken",
         {{bottomSpan(5000, 0, 959), {}, std::nullopt}},
         {0, 0, 960, 1080},
         {960, 0, 960, 1080}},
    };
    for (const auto& c : cases) {
        std::vector<ScreenArea> screens{leftMonitor, rightMonitor};
        takeDockStruts(screens, {false, {1920, 1080}, c.windows});
        EXPECT_EQ(screens[0].available, c.left) << c.name;
        EXPECT_EQ(screens[1].available, c.right) << c.name;
        // Only `available` may change; the screen's own frame has to survive.
        EXPECT_EQ(screens[0].frame, leftMonitor.frame) << c.name;
    }
}

TEST(WorkAreaTest, AWorkAreaTheWindowManagerPublishesWins) {
    // openbox and most stacking managers say the work area themselves, and Qt has read it.
    ScreenArea docked{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 0, {0, 0, 1920, 1080}};
    std::vector<ScreenArea> screens{docked};
    // The leading true makes takeDockStruts() return at once: 1040 rows stay, where the strut
    // would have given 1060.
    takeDockStruts(screens, {true, {1920, 1080}, {{bottomSpan(20, 0, 1919), {}, std::nullopt}}});
    EXPECT_EQ(screens[0].available, QRect(0, 0, 1920, 1040));
}

TEST(WorkAreaTest, AScaledScreenKeepsItsOriginAndScalesTheStrip) {
    // At twice the pixels, Qt's screen is 960 by 540 from the display's origin of the monitor.
    ScreenArea scaled{{1920, 0, 960, 540}, {1920, 0, 960, 540}, 0, {1920, 0, 1920, 1080}};
    std::vector<ScreenArea> screens{scaled};
    // The ratio is 1920 / 960 = 2, so the 40 pixel strip becomes 20 and the remaining 1040 rows
    // become 520. The origin x of 1920 is not divided.
    takeDockStruts(
        screens,
        {false, {3840, 1080}, {{partial(0, 0, 40, 0, {0, 0, 0, 0, 1920, 3839, 0, 0}), {}, std::nullopt}}});
    EXPECT_EQ(screens[0].available, QRect(1920, 20, 960, 520));
}

TEST(WorkAreaTest, TheBottomPlacementEndsAboveTheDock) {
    std::vector<ScreenArea> screens{{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 0, {0, 0, 1920, 1080}}};
    takeDockStruts(screens, {false, {1920, 1080}, {{bottomSpan(20, 0, 1919), {}, std::nullopt}}});
    auto place = placePanels(screens, 0, Placement::bottom);
    // An assertion that stops the test, since the next line dereferences the result.
    ASSERT_TRUE(place);
    // QRect::bottom() is the last row inside the frame, hence the + 1 to compare with the 1060
    // rows the dock leaves.
    EXPECT_EQ(place->frame.bottom() + 1, 1060 + bottomMargin);
}

}  // namespace
}  // namespace island
