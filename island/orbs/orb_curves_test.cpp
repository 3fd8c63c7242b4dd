/*
 * Pins the orb curves to hand-worked values: yaw per look, blink and zoom timing, noise and
 * scatter, pointer paths, the typing script, and the arrow and rotation helpers. The tests call
 * plain functions of time or position, with no engine, clock or painter, so they need no set-up
 * and no particular order. Times are in milliseconds and angles in radians. Resting values are
 * compared exactly, and results that pass through trigonometry with a tolerance.
 */
#include "island/orbs/orb_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace island::orbs {
namespace {

using std::numbers::pi;

void expectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(OrbCurves, YawPerLook) {
    struct Case {
        Look look;
        double t;
        double yaw;
    };
    // The snap rows show a turn that stops: 2100 and 2400 give the same yaw, and 3600, which is
    // 1000 into the next 2600 ms cycle, gives 2100 + 1000 = 3100 ms worth of turning.
    const Case cases[] = {
        {Look::working, 1500, pi},
        {Look::idle, 6500, 2 * pi},
        {Look::compactingFuse, 2500, pi / 2},
        {Look::usingScroll, 0, 0.4},
        {Look::usingScroll, 123456, 0.4},
        {Look::usingSnap, 2100, 2 * pi * 2100 / 13000},
        {Look::usingSnap, 2400, 2 * pi * 2100 / 13000},
        {Look::usingSnap, 2600 + 1000, 2 * pi * 3100 / 13000},
        {Look::retryingSurge, 3250, 2 * pi},
        {Look::retryingSurge, 3250 * 1.5, 2 * pi * (2 - 0.125)},
        {Look::waiting, 13000, 2 * pi},
        {Look::retrying, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(yawOf(c.look, c.t), c.yaw, 1e-9) << rawValue(c.look) << " " << c.t;
}

TEST(OrbCurves, RewindIsContinuousAtEveryJoinAndNets940bACycle) {
    const double b = 2 * pi / 9000;
    for (double p : {2000.0, 2200.0, 3000.0, 3200.0, 6400.0}) {
        // Samples a hair before each join and on it, so a jump between two pieces of the curve
        // would exceed the tolerance.
        EXPECT_NEAR(rewind(p - 1e-7, b), rewind(p, b), 1e-6) << p;
    }
    // The cycle adds up as 2100 forward, 1260 back and 100 forward again by 3200, which is 940.
    EXPECT_NEAR(rewind(3200, b) - rewind(0, b), 940 * b, 1e-9);
    EXPECT_NEAR(rewind(2200, b), 2100 * b, 1e-12);             // eased to rest
    EXPECT_NEAR(rewind(3000, b), 2100 * b - 1260 * b, 1e-12);  // the spring lands exactly
}

TEST(OrbCurves, TimingCurves) {
    EXPECT_EQ(blinkAt(150), 0);
    EXPECT_EQ(blinkAt(1000), 1.2);
    EXPECT_NEAR(blinkAt(60), 0.6, 1e-12);
    EXPECT_NEAR(blinkAt(305), 0.6, 1e-12);
    // The same closed eye as at 150, one 2600 ms period later.
    EXPECT_EQ(blinkAt(2600 + 150), 0);
    EXPECT_EQ(zoomAt(1000), 1);
    EXPECT_EQ(zoomAt(2000), 0);
    EXPECT_NEAR(zoomAt(325), 0.5, 1e-12);
    EXPECT_NEAR(zoomAt(1625), 0.5, 1e-12);
}

TEST(OrbCurves, NoiseAndScatter) {
    EXPECT_EQ(noise(0), 0);
    for (double v : {-3.7, 0.5, 12.25, 1e4}) {
        EXPECT_GE(noise(v), 0);
        EXPECT_LT(noise(v), 1);
    }
    // Step 0: azimuth 0, elevation 15 + 30 noise(0.5) degrees: to the right of the viewer axis.
    double elevation = (15 + 30 * noise(0.5)) * pi / 180;
    // An elevation of 36.07 degrees means noise(0.5) is about 0.702, so this pins the noise
    // function itself and not just its range.
    EXPECT_NEAR(elevation * 180 / pi, 36.07, 0.01);
    expectNear(scatter(0), {std::sin(elevation), 0, std::cos(elevation)});
    for (int n = 0; n < 50; ++n) {
        // For a unit vector, acos of z is the angle from the viewer axis. Noise from 0 up to 1
        // spreads it over 15 to 45 degrees.
        double angle = std::acos(scatter(n).z) * 180 / pi;
        EXPECT_GE(angle, 15 - 1e-9);
        EXPECT_LE(angle, 45 + 1e-9);
    }
}

TEST(OrbCurves, PointerPaths) {
    Tap start = tapAt(0);
    EXPECT_EQ(start.age, 700);
    expectNear(start.cursor, scatter(57));
    Tap click = tapAt(700);
    expectNear(click.press, scatter(58));
    EXPECT_NEAR(click.age, 0, 1e-9);

    Tap aim = aimAt(810, pi / 2);
    expectNear(aim.cursor, aim.press);
    EXPECT_NEAR(aim.age, 0, 1e-9);
    EXPECT_NEAR(aim.press.x, -0.3, 1e-12);
    EXPECT_NEAR(aim.press.y, 0.8, 1e-12);
    // The press must lie on the unit sphere, so z follows from x and y: the square root of 0.27.
    EXPECT_NEAR(aim.press.z, std::sqrt(1 - 0.09 - 0.64), 1e-12);
    Tap rest = aimAt(1800 * 0.9, 0);
    EXPECT_NEAR(rest.cursor.x, -0.3, 1e-12);  // back at the rest point
}

TEST(OrbCurves, TypingScript) {
    const auto& script = typingScript();
    // Stops the test on a wrong count, because the indexing below would otherwise read past the
    // end.
    ASSERT_EQ(script.keys.size(), 33u);
    EXPECT_NEAR(script.typed, 4121.5, 1.0);
    EXPECT_EQ(script.paragraph, script.typed + 1300);
    EXPECT_EQ(script.keyOf[1][0], 11);
    // An ordinary key waits between 70 and 130 ms, the exact gap coming from the noise of its
    // index.
    EXPECT_EQ(script.keys[4].at - script.keys[3].at, 70 + 60 * noise(3));
    EXPECT_EQ(script.keys[5].at - script.keys[4].at, 200);    // a blank
    EXPECT_EQ(script.keys[11].at - script.keys[10].at, 350);  // end of a line

    Typing first = typeAt(0);
    EXPECT_EQ(first.n, 1);
    EXPECT_EQ(first.since, 0);
    EXPECT_EQ(first.blink, 1);
    EXPECT_EQ(first.fade, 1);
    EXPECT_NEAR(first.caret.x, 0.09 - 0.5, 1e-12);
    EXPECT_NEAR(first.caret.y, 0.33, 1e-12);

    Typing done = typeAt(script.typed + 100);
    EXPECT_EQ(done.n, 33);
    // Nine columns of 0.09 from the left edge at -0.5 put the caret at x = 0.31.
    EXPECT_NEAR(done.caret.x, 9 * 0.09 - 0.5, 1e-12);  // one past the end of the last line
    EXPECT_NEAR(done.caret.y, 0.33 - 0.6, 1e-12);
    EXPECT_NEAR(typeAt(script.typed + 1050).fade, 0.5, 1e-9);
    // The text is fully faded 50 ms before the restart, so the jump back to one key is not seen.
    EXPECT_EQ(typeAt(script.paragraph - 50).fade, 0);
    EXPECT_EQ(typeAt(script.paragraph).n, 1);  // starts again
}

TEST(OrbCurves, ArrowGlyphAndRotations) {
    EXPECT_TRUE(inside(ARROW, 0.05, 0.5));
    EXPECT_FALSE(inside(ARROW, 0.5, 0.2));
    EXPECT_FALSE(inside(ARROW, -0.01, 0.5));
    EXPECT_FALSE(inside(std::span<const Point2>{}, 0, 0));

    EXPECT_EQ(panTurn(1.3, 0), IDENTITY);
    Mat3 m = panTurn(0.7, 1.1);
    // Exact equality holds here, since multiplying by 1 and adding zeros rounds nothing.
    EXPECT_EQ(times(IDENTITY, m), m);
    // A rotation: its product with its transpose is the identity.
    Mat3 transposed{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
    Mat3 product = times(m, transposed);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(product[i], IDENTITY[i], 1e-12);
    // Rolling toward direction 0 (right) by 90 degrees turns the front (0, 0, 1) to the right.
    Mat3 right = panTurn(0, pi / 2);
    // Matrices are stored row by row, so entry 2 is the x that the front point (0, 0, 1) is sent
    // to.
    EXPECT_NEAR(right[2], 1, 1e-12);
}

}  // namespace
}  // namespace island::orbs
