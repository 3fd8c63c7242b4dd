// Polylines as pens draw them: a pen put down and lifted in one place leaves a dot.
#include <gtest/gtest.h>

#include <QPainterPath>

#include "island/ui/tree.h"

namespace island::ui {
namespace {

QImage stroked(const std::vector<std::vector<QPointF>>& lines, Cap cap) {
    QPainterPath path;
    for (const auto& points : lines) addPolyline(path, points);
    View view =
        PathShape(path).stroke(Color::white(), StrokeStyle{.width = 8, .cap = cap, .join = Join::round});
    return render(view.frame(60, 40), {60, 40}, 2);
}

int painted(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    }
    return count;
}

// Two equal points draw a round dot as wide as the line, where a circle of that width would be; beside
// a line of other marks, which stays as it was.
TEST(Polyline, TwoEqualPointsDrawARoundDot) {
    const QPointF at(20, 20);
    QImage dot = stroked({{at, at}}, Cap::round);
    QImage circle = render(Circle().fill(Color::white()).frame(8, 8).position(at.x(), at.y()), {60, 40}, 2);
    EXPECT_EQ(qAlpha(dot.pixel(40, 40)), 255) << "the dot's centre";
    EXPECT_EQ(qAlpha(dot.pixel(40 + 10, 40)), 0) << "past its radius";
    EXPECT_NEAR(painted(dot), painted(circle), painted(circle) / 10);

    QImage both = stroked({{at, at}, {{40, 10}, {50, 30}}}, Cap::round);
    EXPECT_EQ(qAlpha(both.pixel(40, 40)), 255) << "the dot beside another mark";
    EXPECT_EQ(qAlpha(both.pixel(90, 40)), 255) << "the other mark";
}

// What each cap leaves for a pen that did not move, and a polyline of one point that draws nothing.
TEST(Polyline, CapsDecideWhatAPenThatDidNotMoveLeaves) {
    const QPointF at(20, 20);
    EXPECT_EQ(qAlpha(stroked({{at, at, at}}, Cap::square).pixel(40 + 7, 40 + 7)), 255) << "a square's corner";
    EXPECT_EQ(painted(stroked({{at, at}}, Cap::butt)), 0);
    EXPECT_EQ(painted(stroked({{at}}, Cap::round)), 0);
    EXPECT_EQ(painted(stroked({{}}, Cap::round)), 0);
}

}  // namespace
}  // namespace island::ui
