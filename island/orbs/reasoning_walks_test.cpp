/*
 * Drives walkAndGlow at chosen times in milliseconds and inspects the walks, hop count and glow
 * that result. The engine carries its walks from call to call, so the order of the times within a
 * test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "island/orbs/orb_engine.h"

namespace island::orbs {
namespace {

OrbConfig reasoningConfig(Look look = Look::reasoning, double size = 16) {
    return {look, size, 1, 1, 20, std::nullopt};
}

// Each call advances the engine to t as well as returning the glow; the tilt is held at 20
// degrees.
std::vector<double> glowAt(OrbEngine& engine, double t) {
    std::vector<double> glow;
    walkAndGlow(engine, t, yawOf(engine.config.look, t), 20 * std::numbers::pi / 180, glow);
    return glow;
}

TEST(ReasoningWalks, ALateEngineCatchesUpSixteenStepsInItsFirstFrame) {
    OrbEngine engine(reasoningConfig());
    // 10000 / 220 is 45.45, so the hop is 45, though only the last 16 steps are walked.
    glowAt(engine, 10000);
    EXPECT_EQ(engine.hops, 45);
    EXPECT_EQ(engine.walks[0].size(), 16u);  // start + 16 steps, oldest dropped
}

TEST(ReasoningWalks, OneStepPerWalkerEvery220Ms) {
    OrbEngine engine(reasoningConfig(Look::reasoningTwins));
    // Hop 4 here and at 1050, hop 5 at 1220. The walks are still far below their cap of 16, so a
    // step shows as one more dot.
    glowAt(engine, 1000);
    auto before = engine.walks;
    long long hops = engine.hops;
    glowAt(engine, 1050);  // same hop
    EXPECT_EQ(engine.walks, before);
    glowAt(engine, 1220);
    EXPECT_EQ(engine.hops, hops + 1);
    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(engine.walks[w].size(), before[w].size() + 1);
        int last = before[w].back(), next = engine.walks[w].back();
        const auto& around = engine.near[last];
        EXPECT_NE(std::find(around.begin(), around.end(), next), around.end()) << "steps to a neighbour";
    }
}

TEST(ReasoningWalks, TheSameFramesGiveTheSameWalks) {
    OrbEngine first(reasoningConfig(Look::reasoningTwins, 24)),
        second(reasoningConfig(Look::reasoningTwins, 24));
    std::vector<std::vector<int>> seen;
    // Uneven frames on purpose: from 2016 to 9000 is a gap of 31 hops, more than one frame walks,
    // so the skipping must repeat exactly too.
    for (double t : {0.0, 16.0, 400.0, 2000.0, 2016.0, 9000.0, 9500.0}) {
        glowAt(first, t);
        glowAt(second, t);
        EXPECT_EQ(first.walks, second.walks) << t;
        seen.push_back(first.walks[0]);
    }
    EXPECT_NE(seen.front(), seen.back()) << "the walk moved on";
}

TEST(ReasoningWalks, NeverDoublesBackWithinEightDots) {
    OrbEngine engine(reasoningConfig(Look::reasoning, 32));
    // One hop a frame, so no step goes by unchecked.
    for (double t = 0; t < 20000; t += 220) {
        glowAt(engine, t);
        const auto& walk = engine.walks[0];
        std::size_t n = walk.size();
        // Compares the head with up to eight dots before it, the whole span the rule covers.
        for (std::size_t back = 1; back < std::min<std::size_t>(9, n); ++back) {
            ASSERT_NE(walk[n - 1], walk[n - 1 - back]) << "at " << t;
        }
    }
}

TEST(ReasoningWalks, WithEveryNeighbourRecentTheWalkerStepsToTheNearest) {
    OrbEngine engine(reasoningConfig(Look::reasoning, 1));  // 8 points, 7 neighbours each
    ASSERT_EQ(engine.pts.size(), 8u);
    int last = 0;
    // Seven neighbours and the present dot fill the window of eight exactly, so no candidate is
    // allowed.
    std::vector<int> walk(engine.near[last].begin(), engine.near[last].end());
    walk.push_back(last);
    engine.walks[0] = walk;
    // Together with t = 220 this makes exactly one step.
    engine.hops = 0;
    glowAt(engine, 220);
    EXPECT_EQ(engine.walks[0].back(), engine.near[last][0]);
}

TEST(ReasoningWalks, TwinsStartApart) {
    OrbEngine engine(reasoningConfig(Look::reasoningTwins, 32));
    // The first entry of each walk is its starting dot.
    glowAt(engine, 0);
    const Vec3& a = engine.pts[engine.walks[0][0]];
    const Vec3& b = engine.pts[engine.walks[1][0]];
    double d = std::sqrt(std::pow(a.x - b.x, 2) + std::pow(a.y - b.y, 2) + std::pow(a.z - b.z, 2));
    EXPECT_GT(d, 1.0);
}

TEST(ReasoningWalks, GlowFadesBehindTheHead) {
    OrbEngine engine(reasoningConfig(Look::reasoning, 32));
    // Hop 30 has just begun: the new head is still dark, the dot behind it is at 1, and the one
    // four behind is at 1 - 3/5 = 0.4. These dots differ, as no walker returns within eight, so no
    // glow overlaps another.
    auto glow = glowAt(engine, 220 * 30);  // frac = 0
    const auto& walk = engine.walks[0];
    std::size_t n = walk.size();
    EXPECT_EQ(glow[walk[n - 1]], 0);
    EXPECT_EQ(glow[walk[n - 2]], 1);
    EXPECT_NEAR(glow[walk[n - 5]], 0.4, 1e-12);
    EXPECT_EQ(glow[walk[n - 6]], 0) << "only the last five glow";
    // Still hop 30, so walk and n hold. Halfway through, the head is at its full 1 and the next
    // has faded to 1 - 0.5/5 = 0.9.
    glow = glowAt(engine, 220 * 30 + 110);  // frac = 0.5
    EXPECT_NEAR(glow[walk[n - 1]], 1, 1e-12);
    EXPECT_NEAR(glow[walk[n - 2]], 0.9, 1e-12);
}

}  // namespace
}  // namespace island::orbs
