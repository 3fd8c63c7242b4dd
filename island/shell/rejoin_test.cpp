// Bringing a panel back to the current desktop, on the manual clock.
#include "island/shell/rejoin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace island {
namespace {

// The fake window manager is the attempt counter itself: the panel counts as lost until the given
// number of attempts has been made.
TEST(Rejoin, TriesUntilThePanelIsBackAtMostFiveTimesApart) {
    struct Case {
        const char* name;
        int lostFor;  // attempts after which the window manager has the panel back
        int attempts;
    };
    const Case cases[] = {
        {"already there", 0, 0},
        {"back after the first", 1, 1},
        {"back after the third", 3, 3},
        {"never back: five attempts", 1000, 5},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        int attempts = 0;
        Rejoin rejoin(
            clock, [&] { return attempts < c.lostFor; }, [&] { ++attempts; });
        rejoin.start();
        EXPECT_EQ(attempts, c.lostFor > 0 ? 1 : 0) << c.name << ": the first attempt is at once";
        // Ten intervals are twice what a full round needs, so a sixth attempt would show up in the
        // count.
        for (int i = 0; i < 10; ++i) clock.advance(Rejoin::interval);
        EXPECT_EQ(attempts, c.attempts) << c.name;
    }
}

TEST(Rejoin, AttemptsComeAFifthOfASecondApartAndAHiddenPanelIsLeftAlone) {
    ManualClock clock;
    int attempts = 0;
    bool visible = true;
    Rejoin rejoin(
        clock, [&] { return visible; }, [&] { ++attempts; });
    rejoin.start();
    // One millisecond short of the interval, so the second attempt must not have come yet.
    clock.advance(Rejoin::interval - Duration(1));
    EXPECT_EQ(attempts, 1);
    clock.advance(Duration(1));
    EXPECT_EQ(attempts, 2);
    visible = false;
    // The pending timer still fires, finds the panel no longer lost and ends the round without
    // arming another.
    clock.advance(Rejoin::interval * 5);
    EXPECT_EQ(attempts, 2);

    // A new start (another desktop switch) begins a fresh round.
    visible = true;
    // Showing the panel again restarts nothing by itself, because no timer is left; only this call
    // does.
    rejoin.start();
    clock.advance(Rejoin::interval * 10);
    // The 2 attempts from before plus a full round of 5 make 7: the new round does not inherit the
    // tries already used.
    EXPECT_EQ(attempts, 2 + Rejoin::defaultTries);
}

// All three sources are wired to one object, and each case fires a single one of them.
TEST(PanelsRejoin, EverySourceRejoinsTheIslandThenThePillsEachWithItsOwnRound) {
    using Which = PanelsRejoin::Which;
    // What the shell follows: desktop switches, the computer waking, the screens waking.
    struct Sources {
        std::function<void()> desktopChanged, systemWake, screensWake;
    };
    // Pointers to members let the loop pick the callback to fire by name while the others stay
    // connected.
    const std::pair<const char*, std::function<void()> Sources::*> cases[] = {
        {"desktop switch", &Sources::desktopChanged},
        {"system wake", &Sources::systemWake},
        {"screens wake", &Sources::screensWake},
    };
    for (const auto& [name, source] : cases) {
        ManualClock clock;
        std::vector<Which> attempts;
        bool pillsLost = true;
        // The island counts as lost throughout, the pills only while the flag is set, so the two
        // rounds end at different times.
        PanelsRejoin rejoin(
            clock, [&](Which which) { return which == Which::island || pillsLost; },
            [&](Which which) { attempts.push_back(which); });
        Sources sources;
        // The stored callback holds a pointer to the rejoin object, which must therefore outlive
        // any use of it; here it is declared before the sources and so destroyed after them.
        rejoin.follow(sources.desktopChanged);
        rejoin.follow(sources.systemWake);
        rejoin.follow(sources.screensWake);

        (sources.*source)();
        // Nothing has advanced the clock yet, so both first attempts are made within the call, the
        // island's first.
        EXPECT_EQ(attempts, (std::vector<Which>{Which::island, Which::pills})) << name;
        // The pills panel comes back after its second attempt; the island never does.
        clock.advance(Rejoin::interval);
        // Both panels have had their second attempt at 200 ms; the pills' check at 400 ms now ends
        // their round at 2, while the island goes on to 5.
        pillsLost = false;
        for (int i = 0; i < 10; ++i) clock.advance(Rejoin::interval);
        EXPECT_EQ(std::count(attempts.begin(), attempts.end(), Which::island), Rejoin::defaultTries) << name;
        EXPECT_EQ(std::count(attempts.begin(), attempts.end(), Which::pills), 2) << name;
    }
}

// Both panels count as lost here, so only the choice of panel keeps the island from being asked.
TEST(PanelsRejoin, APanelStartedAloneLeavesTheOtherAlone) {
    using Which = PanelsRejoin::Which;
    ManualClock clock;
    std::vector<Which> attempts;
    PanelsRejoin rejoin(
        clock, [](Which) { return true; }, [&](Which which) { attempts.push_back(which); });
    rejoin.start(Which::pills);
    for (int i = 0; i < 10; ++i) clock.advance(Rejoin::interval);
    // Comparing the whole list checks the count and that no island attempt is mixed in.
    EXPECT_EQ(attempts, std::vector<Which>(Rejoin::defaultTries, Which::pills));
}

}  // namespace
}  // namespace island
