/*
 * Tests the strokes in two ways: bounds and hits as plain numbers, then drawing by counting red
 * pixels in small white images. The pixel tests use colour limits and mostly small tolerances,
 * because antialiasing blends the edges of a stroke with the white below.
 */
#include "island/capture/mark.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace island::capture {
namespace {

// Gives each mark a fresh id, so two marks built from the same points still compare unequal; the
// tests compare bounds, indices and pixels instead.
Mark mark(std::vector<QPointF> points) {
    return Mark{QUuid::createUuid(), std::move(points)};
}

TEST(MarkBounds, GrowTheBoxOfThePointsByFourAndAreNullWithoutPoints) {
    struct Case {
        const char* name;
        std::vector<QPointF> points;
        QRectF bounds;
    };
    // The diagonal spans x 10 to 30 and y 5 to 20, so its box starts at (6, 1) and measures 20 + 8
    // by 15 + 8.
    const Case cases[] = {
        {"no points", {}, QRectF()},
        {"one point", {{10, 10}}, QRectF(6, 6, 8, 8)},
        {"a diagonal", {{10, 20}, {30, 5}}, QRectF(6, 1, 28, 23)},
        {"negative", {{-3, -3}, {2, 0}}, QRectF(-7, -7, 13, 11)},
    };
    for (const auto& c : cases) {
        QRectF bounds = mark(c.points).bounds();
        EXPECT_EQ(bounds, c.bounds) << c.name;
        EXPECT_EQ(bounds.isNull(), c.points.empty()) << c.name;
    }
    EXPECT_TRUE(boundsOf({}).isNull());
    // The two dots have boxes from (6, 6) to (14, 14) and from (96, 46) to (104, 54), which
    // together measure 98 by 48. The mark without points adds nothing.
    EXPECT_EQ(boundsOf({mark({}), mark({{10, 10}}), mark({{100, 50}})}), QRectF(6, 6, 98, 48));
}

TEST(MarkHits, TheNewestMarkWithinTenPointsWins) {
    const std::vector<Mark> marks = {
        mark({{0, 0}, {100, 0}}),  // 0: a horizontal line
        mark({{50, 5}}),           // 1: one point just below it
        mark({}),                  // 2: never hit
        mark({{200, 0}, {200, 0}}),
    };
    struct Case {
        const char* name;
        QPointF press;
        std::optional<int> hit;
    };
    // The press at (106, 8) is hypot(6, 8) = 10 from the line's end and still counts, while (108,
    // 8) is about 11.3 away. At (50, 15) the line is 15 away, so only the dot answers.
    const Case cases[] = {
        {"on the line, away from the dot", {10, 0}, 0},
        {"exactly ten from the line", {10, 10}, 0},
        {"just past ten from the line", {10, 10.01}, std::nullopt},
        {"past the line's end, within reach of its end", {106, 8}, 0},
        {"past the line's end, out of reach", {108, 8}, std::nullopt},
        {"where both reach: the newer wins", {50, 3}, 1},
        {"ten from the single point only", {50, 15}, 1},
        {"a dot of two equal points", {205, 5}, 3},
        {"nowhere near", {150, 150}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(hitMark(marks, c.press), c.hit) << c.name;
}

TEST(MarkHits, AZeroLengthSegmentIsMeasuredFromItsPoint) {
    // d = 0: the projection must not divide by zero.
    EXPECT_TRUE(reaches(mark({{5, 5}, {5, 5}, {5, 5}}), {5, 14}));
    // The press is 11 from the point, just out of reach; the one above is 9 away.
    EXPECT_FALSE(reaches(mark({{5, 5}, {5, 5}}), {5, 16}));
}

// Counts the red pixels of a drawing.
int redPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            // An edge pixel mixed with white has more green and blue, so it counts only when the
            // stroke covers most of it.
            if (c.red() > 200 && c.green() < 120 && c.blue() < 120) ++count;
        }
    }
    return count;
}

// Draws with no scaling on a white square, so one point is one pixel and the counts can be
// compared with areas in points.
QImage drawn(const std::vector<Mark>& marks) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawStrokes(painter, marks, strokeColor(), 4);
    return image;
}

TEST(MarkStrokes, OnePointDrawsNothingAndTwoEqualPointsARoundDotAsWideAsTheLine) {
    EXPECT_EQ(redPixels(drawn({mark({{20, 20}})})), 0);
    QImage dot = drawn({mark({{20, 20}, {20, 20}})});
    // A round dot of 4 points: about pi * 2^2 = 12.6 pixels, never a 4x4 square's 16 or nothing.
    EXPECT_GE(redPixels(dot), 6);
    EXPECT_LE(redPixels(dot), 14);
    // This pixel's far corner is about 1.4 from the dot's centre, well inside the radius of 2, so
    // it is fully covered.
    QColor centre = dot.pixelColor(20, 20);
    EXPECT_GT(centre.red(), 200);
    EXPECT_EQ(dot.pixelColor(22, 22), QColor(Qt::white)) << "a round cap leaves the corners white";
}

// The format differs from the one `inked` paints in, so its conversion runs too.
QImage grab(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The red run across a row of the image: where it starts and how long it is.
std::pair<int, int> redRun(const QImage& image, int y) {
    // Counts every red pixel in the row, joined or not, so the count is a length only when the row
    // crosses one stroke. A row without red gives -1 and 0.
    int first = -1, count = 0;
    for (int x = 0; x < image.width(); ++x) {
        QColor c = image.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 120) {
            if (first < 0) first = x;
            ++count;
        }
    }
    return {first, count};
}

TEST(Inking, AtScaleTwoTheResultKeepsTheGrabsPixelsAndTheStrokeIsEightPixelsWide) {
    // A region of 1000 by 500 points grabbed at 2000 by 1000 pixels; a vertical stroke at x = 1100 screen
    // points is x = 100 in the region, 200 pixels in the image.
    const QRectF region(1000, 300, 1000, 500);
    QImage result = inked(grab(2000, 1000), {mark({{1100, 400}, {1100, 600}})}, region);
    ASSERT_EQ(result.size(), QSize(2000, 1000));
    // Row 500 is y = 550 on the screen, between the stroke's ends. The stroke is 8 pixels wide
    // around x = 200, hence the start near 196.
    auto [first, width] = redRun(result, 500);
    EXPECT_NEAR(first, 196, 1);
    EXPECT_NEAR(width, 8, 1);
}

TEST(Inking, AtScaleOneTheStrokeIsFourPixelsWideAndMarksOutsideTheRegionAreCut) {
    const QRectF region(50, 50, 100, 100);
    // Runs from inside the region to far outside its right edge.
    QImage result = inked(grab(100, 100), {mark({{60, 100}, {400, 100}})}, region);
    ASSERT_EQ(result.size(), QSize(100, 100));
    auto [first, width] = redRun(result, 50);
    // The stroke starts 10 points into the region and its round cap reaches 2 further left, to 8.
    // From there to the edge at 100 makes 92 pixels.
    EXPECT_EQ(first, 8);
    EXPECT_EQ(width, 92) << "cut at the region's edge";
    // Column 30 crosses the stroke away from its cap, so the red pixels down it give the
    // thickness.
    auto [firstAcross, thickness] = std::pair<int, int>{-1, 0};
    for (int y = 0; y < 100; ++y) {
        if (result.pixelColor(30, y).red() > 200 && result.pixelColor(30, y).green() < 120) {
            if (firstAcross < 0) firstAcross = y;
            ++thickness;
        }
    }
    EXPECT_NEAR(thickness, 4, 1);
    // Without a picture, or with a region of no width, there is no scale to draw at, and the
    // result is null.
    EXPECT_TRUE(inked(QImage(), {}, region).isNull());
    EXPECT_TRUE(inked(grab(10, 10), {}, QRectF(0, 0, 0, 10)).isNull());
}

}  // namespace
}  // namespace island::capture
