/*
 * Checks how an orb is built and painted: dot counts and radii per look, which looks walk or
 * compact, the two point layouts, the neighbour lists, the opacity steps and one rendered image.
 * Most tests build an engine or call a placement helper and compare with values worked out from
 * the formulas. The last one paints into an off-screen image and inspects its pixels, so it covers
 * the path from points through motion to fills.
 */
#include "island/orbs/orb_engine.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

namespace island::orbs {
namespace {

OrbConfig config(Look look, double size, double density = 1, double dotSize = 1) {
    return {look, size, density, dotSize, 20, std::nullopt};
}

TEST(OrbEngine, DotCountAndRadiusFollowLookAndSize) {
    struct Case {
        OrbConfig config;
        int count;
        double radius;
    };
    // Small using_ orbs hold 1000 dots whatever their size, while usingType at 400 falls back to 4
    // per point and gets 1600. Idle at size 1 would have 4 dots and is raised to 8. The last row
    // shows that halving the density halves the count but leaves the radius to dotSize.
    const Case cases[] = {
        {config(Look::working, 16), 64, 0.72 * std::pow(0.25, 0.6)},
        {config(Look::using_, 16), 1000, std::sqrt(4 / 62.5) * 0.72 * std::pow(0.25, 0.6)},
        {config(Look::using_, 100), 1000, std::sqrt(0.4) * 0.72 * std::pow(100.0 / 64, 0.6)},
        {config(Look::usingType, 400), 1600, 0.72 * std::pow(400.0 / 64, 0.6)},
        {config(Look::usingTap, 16), 64, 0.72 * std::pow(0.25, 0.6)},
        {config(Look::background, 16), 16, 2 * 0.72 * std::pow(0.25, 0.6)},
        {config(Look::idle, 1), 8, 0.72 * std::pow(1.0 / 64, 0.6)},
        {config(Look::idle, 16, 0.5, 2), 32, 2 * 0.72 * std::pow(0.25, 0.6)},
    };
    for (const auto& c : cases) {
        OrbEngine engine(c.config);
        EXPECT_EQ(engine.pts.size(), static_cast<std::size_t>(c.count)) << rawValue(c.config.look);
        EXPECT_NEAR(engine.rs, c.radius, 1e-12) << rawValue(c.config.look);
    }
    // A plain number beside the formulas above, so that a mistake repeated in both code and test
    // would still show.
    EXPECT_NEAR(OrbEngine(config(Look::working, 16)).rs, 0.3134, 1e-4);
}

TEST(OrbEngine, OnlyTheReasoningLooksWalkAndOnlyTwoLooksCompact) {
    OrbEngine twins(config(Look::reasoningTwins, 16));
    EXPECT_TRUE(twins.reasoning);
    EXPECT_EQ(twins.walks.size(), 2u);
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(twins.near.size(), twins.pts.size());
    EXPECT_EQ(twins.near[0].size(), 24u);
    OrbEngine working(config(Look::working, 16));
    EXPECT_FALSE(working.reasoning);
    EXPECT_TRUE(working.near.empty());
    // Looks that never walk still hold one empty walk.
    EXPECT_EQ(working.walks.size(), 1u);
    EXPECT_TRUE(OrbEngine(config(Look::compacting, 16)).compacting);
    EXPECT_TRUE(OrbEngine(config(Look::compactingFuse, 16)).compacting);
    EXPECT_FALSE(OrbEngine(config(Look::compactingSqueeze, 16)).compacting);
}

TEST(OrbEngine, FibonacciSphereRunsTopToBottomOnTheUnitSphere) {
    auto two = distribute(Look::idle, 2);
    ASSERT_EQ(two.size(), 2u);
    // Point 0 has angle 0 and height 0.5, so its x is the whole circle radius, the square root of
    // 1 - 0.25.
    EXPECT_NEAR(two[0].x, std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(two[0].y, 0.5, 1e-12);
    EXPECT_NEAR(two[0].z, 0, 1e-12);
    EXPECT_NEAR(two[1].y, -0.5, 1e-12);
    for (const auto& p : distribute(Look::working, 64))
        EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1, 1e-12);
}

TEST(OrbEngine, SpiralArmsStayOnTheSphereAndRunSouthToNorth) {
    auto points = arms(64);
    ASSERT_FALSE(points.empty());
    for (const auto& p : points) EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1, 1e-12);
    // Arm 0 reaches furthest: its first point lies further south than 80 degrees.
    EXPECT_LT(points[0].y, -std::sin(80 * std::numbers::pi / 180));
    // Size 16 at 4 dots per point asks for 64, the same request as above; the arms themselves
    // settle the final count.
    EXPECT_EQ(OrbEngine(config(Look::backgroundSpiral, 16)).pts.size(), points.size());
}

TEST(OrbEngine, NearestListsAreSortedAndKeepTheEarlierIndexOnTies) {
    std::vector<Vec3> line{{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {2, 0, 0}, {0.5, 0, 0}};
    // Squared distances from point 0 are 0.25 for index 4, 1 for both 1 and 2, and 4 for index 3,
    // so the tie is settled by index.
    EXPECT_EQ(nearest(line, 0, 3), (std::vector<int>{4, 1, 2}));
    // Asking for more neighbours than exist returns all the others, without the point itself.
    EXPECT_EQ(nearest(line, 0, 10), (std::vector<int>{4, 1, 2, 3}));
    EXPECT_TRUE(nearest({}, 0, 3).empty());
}

TEST(OrbEngine, OpacityBuckets) {
    struct Case {
        double alpha;
        int bucket;
    };
    // 0.005 is half a hundredth and rounds up to the first visible step, while 0.004 rounds to
    // nothing. Values above 1 share the top step, and NaN is dropped like a faint dot.
    const Case cases[] = {{0.004, -1}, {0.005, 1}, {0.006, 1}, {0.5, 50},         {0.995, 100},
                          {1.2, 100},  {0, -1},    {-0.3, -1}, {std::nan(""), -1}};
    for (const auto& c : cases) EXPECT_EQ(opacityBucket(c.alpha), c.bucket) << c.alpha;
}

TEST(OrbEngine, RenderDrawsTheVisibleDotsInTheForegroundAndNothingElse) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    OrbEngine engine(config(Look::idle, 64));
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        engine.render(0, painter, QColor(255, 0, 0));
    }
    int lit = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) continue;
            ++lit;
            // Pure red has no green, so any green would mean another colour was painted.
            EXPECT_EQ(pixel.green(), 0);
            // The sphere is drawn within 0.8 of the half size (plus a dot's radius).
            double dx = x + 0.5 - 32, dy = y + 0.5 - 32;
            EXPECT_LT(std::sqrt(dx * dx + dy * dy), 0.8 * 32 + 3);
        }
    }
    // Without this an empty image would pass, since the checks in the loop only run on lit pixels.
    EXPECT_GT(lit, 100);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

}  // namespace
}  // namespace island::orbs
