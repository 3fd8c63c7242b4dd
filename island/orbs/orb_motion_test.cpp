/*
 * Checks the dots an orb engine emits at chosen times, without painting them. A test gives an
 * engine known points or a real configuration, draws a frame, and compares position, radius and
 * alpha with values worked out by hand. The shared arithmetic is a sphere radius of 0.8 times half
 * the size and a dot radius that grows with the front factor f as 0.5 + 1.4 f. An engine can carry
 * state from one draw to the next, so some tests reuse one engine on purpose and others build a
 * fresh one for each time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "island/orbs/orb_engine.h"

namespace island::orbs {
namespace {

using std::numbers::pi;

// An engine whose points are set by the test.
OrbEngine engineWith(Look look, std::vector<Vec3> points, double tilt = 20, double size = 100) {
    OrbEngine engine(OrbConfig{look, size, 1, 1, tilt, std::nullopt});
    // Replaces the points the constructor made, so dot i of a frame can be compared with point i
    // of the test.
    engine.pts = std::move(points);
    return engine;
}

std::vector<Dot> frame(OrbEngine& engine, double t) {
    std::vector<Dot> dots;
    engine.draw(t, dots);
    return dots;
}

// View-space position and front factor of a drawn dot (for looks that leave the radius alone).
struct Seen {
    double X, Y, f;
};
// Inverts the projection: y is flipped because it grows downward on screen, and the radius formula
// is solved for f. At size 80, c is 40 and R is 32, so a dot at x = 24 has X = -0.5.
Seen seen(const OrbEngine& engine, const Dot& dot) {
    double c = engine.config.size / 2, R = 0.8 * c;
    return {(dot.x - c) / R, (c - dot.y) / R, (dot.radius / engine.rs - 0.5) / 1.4};
}

TEST(OrbMotion, BaseMotionTipsTheTopTowardTheViewer) {
    auto engine = engineWith(Look::idle, {{0, 1, 0}});
    auto dots = frame(engine, 0);
    ASSERT_EQ(dots.size(), 1u);
    // The point (0, 1, 0) tipped by 20 degrees has height cos 20 = 0.94 and depth sin 20 = 0.34.
    // That puts y near 50 - 37.6 = 12.4, f near 0.67 and alpha near 0.53.
    double c = 50, R = 40, tilt = 20 * pi / 180;
    EXPECT_NEAR(dots[0].x, c, 1e-12);
    EXPECT_NEAR(dots[0].y, c - std::cos(tilt) * R, 1e-12);
    double f = (std::sin(tilt) + 1) / 2;
    EXPECT_NEAR(f, 0.67, 0.01);
    EXPECT_NEAR(dots[0].radius, engine.rs * (0.5 + 1.4 * f), 1e-12);
    EXPECT_NEAR(dots[0].alpha, (f - 0.3) / 0.7, 1e-12);
}

TEST(OrbMotion, ABackDotIsEmittedWithAlphaZero) {
    auto engine = engineWith(Look::idle, {{0, 0, -1}, {0, 0, 1}}, 0);
    auto dots = frame(engine, 0);
    ASSERT_EQ(dots.size(), 2u);
    // With f = 0 the alpha formula would give about -0.43, so the expected 0 shows the clamp. The
    // dot is still emitted, which keeps dots and points in step.
    EXPECT_EQ(dots[0].alpha, 0);
    EXPECT_EQ(dots[1].alpha, 1);
    OrbEngine empty = engineWith(Look::idle, {});
    EXPECT_TRUE(frame(empty, 0).empty());
}

TEST(OrbMotion, EveryLookEmitsOneFiniteDotPerPointAtManyTimes) {
    for (int i = 0; i < lookCount; ++i) {
        for (auto direction : {std::optional<OrbDirection>{}, std::optional{OrbDirection::downLeft}}) {
            // One engine runs through all the rising times, so state left by an earlier frame is
            // exercised too.
            OrbEngine engine(OrbConfig{static_cast<Look>(i), 32, 1, 1, 20, direction});
            for (double t : {0.0, 16.0, 700.0, 1450.0, 2150.0, 4500.0, 9999.0, 123456.0}) {
                auto dots = frame(engine, t);
                ASSERT_EQ(dots.size(), engine.pts.size()) << rawValue(engine.config.look);
                for (const Dot& d : dots) {
                    ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.radius) &&
                                std::isfinite(d.alpha))
                        << rawValue(engine.config.look) << " at " << t;
                    ASSERT_GE(d.alpha, 0) << rawValue(engine.config.look);
                    // The upper bound leaves room for rounding, while the lower bound is strict: a
                    // slightly negative alpha fails.
                    ASSERT_LE(d.alpha, 1 + 1e-12) << rawValue(engine.config.look);
                }
            }
        }
    }
}

TEST(OrbMotion, SearchingLensSwellsTheDotsNearTheSpotAndDimsTheRest) {
    // At t = 0 the spot is scatter(0): azimuth 0, about 36 degrees off the viewer axis, to the right.
    Vec3 spot = scatter(0);
    EXPECT_EQ(spot.y, 0);
    EXPECT_GT(spot.x, 0.5);
    auto engine = engineWith(Look::searching, {{0, 0, 1}, {0, 0, 1}}, 0);
    // Put point 0 where the spot is (yaw 0, tilt 0 leave the model point as it is) and point 1 far away.
    engine.pts[0] = spot;
    // Mirrored in x, point 1 has the same depth as the spot, so both dots would look alike without
    // the lens. About 72 degrees separate them.
    engine.pts[1] = {-spot.x, 0, spot.z};
    auto dots = frame(engine, 0);
    EXPECT_EQ(dots[0].alpha, 1);
    EXPECT_NEAR(dots[0].radius, engine.rs * (0.5 + 1.4 * (spot.z + 1) / 2) * 1.9, 1e-9);
    // For z near 0.81, f is about 0.9 and the plain alpha about 0.86. The dimmed dot ends near
    // 0.39, while the one at the spot is lifted to 1.
    double f = (spot.z + 1) / 2;
    EXPECT_NEAR(dots[1].alpha, (f - 0.3) / 0.7 * 0.45, 1e-12);
}

TEST(OrbMotion, WorkingRingRestsBetweenSweeps) {
    OrbEngine engine(OrbConfig{Look::working, 64, 1, 1, 20, std::nullopt});
    bool grew = false;  // past the base's largest dot
    // The base radius peaks at 0.5 + 1.4 = 1.9 times rs, where f is 1. Asking for 1.3 times that
    // rules out a dot that is merely at the front.
    for (const Dot& d : frame(engine, 600)) grew = grew || d.radius > engine.rs * 1.9 * 1.3;
    EXPECT_TRUE(grew) << "the ring swells dots while it sweeps";
    for (double t : {1200.0, 1450.0, 1699.0}) {
        // A new engine for each time keeps the sweep drawn at 600 from influencing the rest
        // period.
        OrbEngine fresh(OrbConfig{Look::working, 64, 1, 1, 20, std::nullopt});
        for (const Dot& d : frame(fresh, t)) {
            double c = 32, R = 25.6;
            double r2 = (d.x - c) * (d.x - c) + (d.y - c) * (d.y - c);
            EXPECT_LE(std::sqrt(r2), R + 1e-9);
            EXPECT_LE(d.radius, fresh.rs * 1.9 + 1e-12) << t;  // no ring: nothing swells
        }
    }
}

TEST(OrbMotion, ScrollFoldsFinishedRollsAndResetsWhenTheClockGoesBack) {
    OrbEngine engine(OrbConfig{Look::usingScroll, 32, 1, 1, 20, std::nullopt});
    // Jumps straight to 4500, so a single draw has to catch up on three finished rolls.
    frame(engine, 4500);
    EXPECT_EQ(engine.panned.k, 3);
    // The order of the factors matters because rotations do not commute: PAN[0] is innermost and
    // PAN[2] outermost.
    Mat3 expected = times(panTurn(PAN[2], 1.1), times(panTurn(PAN[1], 1.1), panTurn(PAN[0], 1.1)));
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(engine.panned.m[i], expected[i], 1e-12);
    // Must be the same engine, since only a time earlier than its last draw shows the reset.
    frame(engine, 100);
    EXPECT_EQ(engine.panned.k, 0);
    EXPECT_EQ(engine.panned.m, IDENTITY);

    OrbEngine aimed(OrbConfig{Look::usingScroll, 32, 1, 1, 20, OrbDirection::up});
    frame(aimed, 4500);
    EXPECT_EQ(aimed.panned.k, 0) << "a scroll with a direction rolls on without folding";
}

TEST(OrbMotion, OnlyTwoCompactingLooksSweep) {
    // At w = 0.7 the line stands at the right and every dot behind it is pulled in; squeeze only twists.
    auto spread = [](Look look) {
        OrbEngine engine(OrbConfig{look, 64, 1, 1, 0, std::nullopt});
        double widest = 0;
        // Measures the widest horizontal reach in sphere radii: at size 64 the centre is 32 and
        // the radius 25.6, so a dot at x = 52 counts as about 0.78.
        for (const Dot& d : frame(engine, 1960)) widest = std::max(widest, std::abs(d.x - 32) / 25.6);
        return widest;
    };
    EXPECT_LT(spread(Look::compacting), 0.78);
    EXPECT_LT(spread(Look::compactingFuse), 0.86);
    EXPECT_GT(spread(Look::compactingSqueeze), 0.95);
}

TEST(OrbMotion, TypingLightsTheFirstLetterAndTheCaretAtTheStart) {
    OrbEngine engine(OrbConfig{Look::usingType, 80, 1, 1, 0, std::nullopt});
    int letter = 0, caret = 0, later = 0;
    for (const Dot& d : frame(engine, 0)) {
        Seen s = seen(engine, d);
        // Keeps front dots in a thin band, with Y from 0.25 to 0.41. For an unswollen dot, f = 0.7
        // means a depth of 0.4.
        if (s.f < 0.7 || std::abs(s.Y - 0.33) > 0.08) continue;
        // The letter and caret windows overlap between -0.43 and -0.42, and the order of the
        // branches gives that strip to the letter.
        if (s.X > -0.49 && s.X < -0.42) {
            ++letter;
            EXPECT_NEAR(d.alpha, 1, 1e-9) << "first letter at full glow";
        } else if (std::abs(s.X - (0.09 - 0.5)) < 0.02) {
            ++caret;
            EXPECT_GT(d.alpha, 0.75);
        } else if (s.X > -0.25 && s.X < -0.15) {
            ++later;
            EXPECT_LT(d.alpha, 0.26) << "not typed yet";
        }
    }
    // Without these counts the test would pass even if no dot fell inside a window.
    EXPECT_GT(letter, 0);
    EXPECT_GT(caret, 0);
    EXPECT_GT(later, 0);
}

TEST(OrbMotion, ZoomAtRestDrawsLikeTheBase) {
    // `background` turns at the same rate and adds nothing to the base motion.
    std::vector<Vec3> points{{0.3, 0.4, std::sqrt(0.75)}, {-0.6, 0.0, 0.8}, {0.0, -1.0, 0.0}};
    // The last time is 9800, three spans of 2600 after 2000, so the rest must also hold much
    // later.
    for (double t : {1950.0, 2500.0, 2600.0 * 3 + 2000}) {
        auto zoom = engineWith(Look::usingZoom, points);
        auto base = engineWith(Look::background, points);
        auto a = frame(zoom, t), b = frame(base, t);
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(a[i].x, b[i].x, 1e-12);
            EXPECT_NEAR(a[i].y, b[i].y, 1e-12);
            EXPECT_NEAR(a[i].alpha, b[i].alpha, 1e-12);
            // Each radius is divided by its own engine's rs, so only the motion is compared.
            EXPECT_NEAR(a[i].radius / zoom.rs, b[i].radius / base.rs, 1e-12);
        }
    }
    // Mid-zoom the front swells.
    auto zoom = engineWith(Look::usingZoom, {{0, 0, 1}}, 0);
    // With tilt 0 the front point is only turned by the yaw, leaving its depth at cos(yaw). Facing
    // the viewer exactly, it would have 1.9 * 1.8 = 3.42 times rs.
    double Z = std::cos(yawOf(Look::usingZoom, 1000)), f = (Z + 1) / 2;
    EXPECT_NEAR(frame(zoom, 1000)[0].radius, zoom.rs * (0.5 + 1.4 * f) * (1 + 0.8 * Z), 1e-12);
}

}  // namespace
}  // namespace island::orbs
