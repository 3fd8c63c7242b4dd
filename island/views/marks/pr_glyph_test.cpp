#include "island/views/marks/pr_glyph.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>

#include "island/ui/inspect.h"
#include "island/ui/tree.h"

namespace island {
namespace {

PrMark pullRequest(const char* state, bool draft, const char* checks) {
    PrMark mark;
    mark.number = 42;
    mark.state = state;
    mark.isDraft = draft;
    mark.checksState = checks;
    return mark;
}

TEST(PrGlyph, ToneAndLabelFollowStateDraftAndChecks) {
    struct Case {
        const char* state;
        bool draft;
        const char* checks;
        ui::Color tone;
        const char* label;
    };
    const Case cases[] = {
        {"OPEN", false, "PASSING", ui::Color::green(), "Pull request #42, open"},
        {"OPEN", true, "FAILING", ui::Color::red(), "Pull request #42, draft, checks failing"},
        {"OPEN", true, "RUNNING", ui::Color::secondary(), "Pull request #42, draft"},
        {"OPEN", false, "FAILING", ui::Color::red(), "Pull request #42, open, checks failing"},
        {"MERGED", false, "FAILING", ui::Color::purple(), "Pull request #42, merged"},
        {"MERGED", true, "PASSING", ui::Color::purple(), "Pull request #42, merged"},
        // A closed one that never merged reads like an open one.
        {"CLOSED", false, "", ui::Color::green(), "Pull request #42, open"},
        {"CLOSED", true, "FAILING", ui::Color::red(), "Pull request #42, draft, checks failing"},
        // States are compared exactly.
        {"merged", false, "failing", ui::Color::green(), "Pull request #42, open"},
    };
    for (const Case& c : cases) {
        const PrMark mark = pullRequest(c.state, c.draft, c.checks);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(prGlyphTone(mark), c.tone);
        EXPECT_EQ(prGlyphLabel(mark), c.label);
    }
}

// Renders the glyph on a 24-point canvas at 4x and answers whether its stroke covers the grid point.
class Drawn {
  public:
    explicit Drawn(const PrMark& mark, double size = 24) : size_(size) {
        tree_.update(PrGlyph(mark, size), {size, size}, ui::Environment());
        image_ = tree_.render(4);
    }
    bool inked(double x, double y) const {
        const double scale = 4 * size_ / 24;
        return qAlpha(image_.pixel(int(x * scale), int(y * scale))) > 128;
    }
    QColor colour(double x, double y) const {
        const double scale = 4 * size_ / 24;
        return image_.pixelColor(int(x * scale), int(y * scale));
    }
    const QImage& image() const { return image_; }

  private:
    double size_;
    ui::Tree tree_;
    QImage image_;
};

TEST(PrGlyph, DrawsTheMergeArcOrTheOpenBranchWithOrWithoutDraftStrokes) {
    struct Case {
        const char* name;
        PrMark mark;
        bool mergeArc, draftStrokes, openBranch;
    };
    const Case cases[] = {
        {"open", pullRequest("OPEN", false, "PASSING"), false, false, true},
        {"draft", pullRequest("OPEN", true, "PASSING"), false, true, false},
        {"merged draft", pullRequest("MERGED", true, "FAILING"), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn drawn(c.mark);
        // Both circles and the trunk, always.
        EXPECT_TRUE(drawn.inked(21, 18));
        EXPECT_TRUE(drawn.inked(3, 6));
        EXPECT_TRUE(drawn.inked(6, 15));
        // The merge arc bends through the lower left: its middle is at 135 degrees about (15, 9).
        EXPECT_EQ(drawn.inked(8.64, 15.36), c.mergeArc);
        EXPECT_FALSE(drawn.inked(21.36, 2.64)) << "the arc never takes the long way round";
        EXPECT_EQ(drawn.inked(18, 5.5), c.draftStrokes);
        // The open branch: along the top, a quarter turn through the upper right, and down to the circle.
        EXPECT_EQ(drawn.inked(14.5, 6), c.openBranch);
        EXPECT_EQ(drawn.inked(17.41, 6.59), c.openBranch);
        EXPECT_EQ(drawn.inked(18, 13), c.openBranch);
    }
}

TEST(PrGlyph, KeepsItsProportionsAndStrokeAtAnySize) {
    const PrMark mark = pullRequest("OPEN", false, "PASSING");
    const Drawn small(mark, 12);
    const Drawn large(mark, 48);
    // The same grid points are inked at both sizes, and the stroke is 1.5 grid units wide at both.
    for (auto [x, y] : {std::pair{6.0, 15.0}, {14.5, 6.0}, {18.0, 13.0}}) {
        EXPECT_TRUE(small.inked(x, y));
        EXPECT_TRUE(large.inked(x, y));
    }
    auto strokeWidth = [](const QImage& image, int row) {
        int inked = 0;
        for (int x = 0; x < image.width() / 2; ++x) inked += qAlpha(image.pixel(x, row)) > 128;
        return inked;
    };
    // Across the trunk at grid y 15, left of the middle: only the trunk is crossed.
    const int smallWidth = strokeWidth(small.image(), 15 * 2);
    const int largeWidth = strokeWidth(large.image(), 15 * 8);
    EXPECT_NEAR(smallWidth, 1.5 * 2, 1);  // 2 pixels a grid unit
    EXPECT_NEAR(largeWidth, 1.5 * 8, 1);  // 8 pixels a grid unit
}

TEST(ChecksSpinner, TurnsOnceInThreeSecondsByTheWallClock) {
    const WallTime reference(std::chrono::seconds(978'307'200));
    EXPECT_DOUBLE_EQ(checksSpinnerAngle(reference), 0);
    EXPECT_DOUBLE_EQ(checksSpinnerAngle(reference + std::chrono::milliseconds(1500)), 180);
    EXPECT_DOUBLE_EQ(checksSpinnerAngle(reference + std::chrono::seconds(3 * 1000 + 1)), 120);
    EXPECT_DOUBLE_EQ(checksSpinnerAngle(reference - std::chrono::seconds(1)), 240);
}

TEST(ChecksSpinner, RedrawsOnTheClockUnlessMotionIsOff) {
    struct Case {
        const char* name;
        bool reduceMotion, paused, turns;
    };
    const Case cases[] = {
        {"moving", false, false, true},
        {"reduce motion", true, false, false},
        {"off screen", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        ui::Tree tree;
        tree.setClock(clock);
        tree.setOnStateChange([&] { tree.refresh(); });
        ui::Environment environment;
        environment.set<ui::ReduceMotion>(c.reduceMotion);
        environment.set<ui::MotionPaused>(c.paused);
        tree.update(ChecksSpinner(14), {14, 14}, environment);
        const QImage first = tree.render(4);
        EXPECT_EQ(clock.pendingTimers() > 0, c.turns);
        clock.advance(std::chrono::milliseconds(500));
        EXPECT_EQ(tree.render(4) != first, c.turns);
        EXPECT_TRUE(ui::Inspection(tree).findLabel("Checks running").has_value());
    }
}

// The ring as its outline filled antialiased draws it, turned by `angle`: how the spinner looks.
QImage filledRing(QSizeF size, double scale, double angle) {
    QImage image(QSize(int(size.width() * scale), int(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const QPointF centre(size.width() / 2, size.height() / 2);
    painter.translate(centre);
    painter.rotate(angle);
    painter.translate(-centre);
    painter.fillPath(checksSpinnerRing(size), ui::Color::yellow().resolve(ui::ColorScheme::dark));
    return image;
}

int channelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                     std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// How sharp the ring's edges are: the energy of its coverage's steps between neighbouring pixels. A blurred
// drawing spreads each edge over more pixels and has less of it.
double edgeEnergy(const QImage& image) {
    double energy = 0;
    for (int y = 1; y < image.height(); ++y) {
        for (int x = 1; x < image.width(); ++x) {
            const int here = qAlpha(image.pixel(x, y));
            const int dx = here - qAlpha(image.pixel(x - 1, y));
            const int dy = here - qAlpha(image.pixel(x, y - 1));
            energy += dx * dx + dy * dy;
        }
    }
    return energy;
}

TEST(ChecksSpinner, LooksAsItsRingFilledAtAnyAngleAndScale) {
    const WallTime reference(std::chrono::seconds(978'307'200));
    struct Case {
        double size, scale;
        int milliseconds;  // past a whole turn: 25 ms is 1 degree
    };
    const Case cases[] = {
        {14, 2, 0},    {14, 2, 425}, {14, 2, 1125}, {14, 2, 2250},
        {14, 2, 2933}, {14, 1, 700}, {14, 3, 1900}, {20, 2, 1337},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "size " << c.size << " at " << c.scale << "x, " << c.milliseconds << " ms");
        ManualClock clock(reference + std::chrono::milliseconds(c.milliseconds));
        ui::Tree tree;
        tree.setClock(clock);
        tree.update(ChecksSpinner(c.size), {c.size, c.size}, ui::Environment());
        const QImage drawn = tree.render(c.scale).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage filled = filledRing({c.size, c.size}, c.scale, c.milliseconds * 0.12);
        ASSERT_EQ(drawn.size(), filled.size());
        double total = 0;
        int far = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const int difference = channelDifference(drawn.pixel(x, y), filled.pixel(x, y));
                total += difference;
                // Where the dash pattern meets its own start the fill's overlapping caps round differently.
                if (difference > 48) ++far;
            }
        }
        EXPECT_LT(total / (drawn.width() * drawn.height()), 4.5);
        EXPECT_LE(far, 8);
        // Neither blurred nor jagged: a picture of the device's resolution turned keeps about 0.7 of it.
        const double sharpness = edgeEnergy(drawn) / edgeEnergy(filled);
        EXPECT_GT(sharpness, 0.9);
        EXPECT_LT(sharpness, 1.25);
    }
}

}  // namespace
}  // namespace island
