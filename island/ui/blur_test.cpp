// The blur's passes against the plain rule they speed up: each pass is the mean of the window around each
// pixel, zero outside the image, rounded to the nearest; rows first, then columns, for each of three boxes.
#include "island/ui/blur.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <random>

namespace island::ui {
namespace {

int windowMean(const std::vector<int>& line, int at, int radius) {
    int sum = 0;
    for (int i = at - radius; i <= at + radius; ++i) {
        if (i >= 0 && i < int(line.size())) sum += line[size_t(i)];
    }
    const uint32_t scale = (1u << 24) / uint32_t(2 * radius + 1);
    return int((uint32_t(sum) * scale + (1u << 23)) >> 24);
}

QImage plainBoxes(const QImage& image, const std::vector<int>& radii) {
    QImage out = image.copy();
    const int w = out.width();
    const int h = out.height();
    for (int radius : radii) {
        for (int y = 0; y < h; ++y) {
            std::vector<int> row(static_cast<size_t>(w));
            for (int x = 0; x < w; ++x) row[size_t(x)] = out.constScanLine(y)[x];
            for (int x = 0; x < w; ++x) out.scanLine(y)[x] = uchar(windowMean(row, x, radius));
        }
        for (int x = 0; x < w; ++x) {
            std::vector<int> column(static_cast<size_t>(h));
            for (int y = 0; y < h; ++y) column[size_t(y)] = out.constScanLine(y)[x];
            for (int y = 0; y < h; ++y) out.scanLine(y)[x] = uchar(windowMean(column, y, radius));
        }
    }
    return out;
}

QImage noise(QSize size, unsigned seed) {
    QImage image(size, QImage::Format_Alpha8);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) image.scanLine(y)[x] = uchar(byte(random));
    }
    return image;
}

TEST(Blur, EveryPassIsTheMeanOfItsWindow) {
    struct Case {
        QSize size;
        double sigma;
        std::vector<int> radii;  // of the three boxes the blur takes for that sigma
    };
    // Rows in fours and alone, images narrower and shorter than the window, the largest shadow's sigma.
    const Case cases[] = {
        {{1, 1}, 3, {2, 2, 3}},       {{37, 11}, 3, {2, 2, 3}},     {{5, 7}, 12, {11, 11, 12}},
        {{64, 64}, 12, {11, 11, 12}}, {{203, 9}, 0.7, {0, 0, 1}},   {{9, 203}, 2.1, {1, 2, 2}},
        {{130, 66}, 6, {5, 5, 6}},    {{300, 3}, 24, {23, 23, 24}},
    };
    for (const Case& c : cases) {
        int reach = 0;
        for (int radius : c.radii) reach += radius;
        ASSERT_EQ(blurReach(c.sigma), reach) << c.sigma;
        const QImage image = noise(c.size, unsigned(c.size.width() * 1000 + c.size.height()));
        std::vector<int> radii;
        for (int radius : c.radii) {
            if (radius > 0) radii.push_back(radius);
        }
        QImage blurred = image.copy();
        blurAlpha(blurred, c.sigma);
        EXPECT_TRUE(blurred == plainBoxes(image, radii))
            << c.size.width() << "x" << c.size.height() << " sigma " << c.sigma;
    }
}

// Noise with a run of `columns` equal columns from column `atColumn` and of `rows` equal rows from row
// `atRow`.
QImage noiseWithRuns(QSize size, int atColumn, int columns, int atRow, int rows, unsigned seed) {
    const QImage base = noise(size, seed);
    QImage image(size, QImage::Format_Alpha8);
    for (int y = 0; y < size.height(); ++y) {
        const int from = y >= atRow && y < atRow + rows ? atRow : y;
        for (int x = 0; x < size.width(); ++x)
            image.scanLine(y)[x] =
                base.constScanLine(from)[x >= atColumn && x < atColumn + columns ? atColumn : x];
    }
    return image;
}

// The alpha of a filled rounded rectangle `margin` pixels in from the edges, antialiased at a fractional
// offset.
QImage roundedCard(QSize size, double margin, double radius) {
    QImage argb(size, QImage::Format_ARGB32_Premultiplied);
    argb.fill(Qt::transparent);
    {
        QPainter painter(&argb);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(margin, margin), QSizeF(size) - QSizeF(2 * margin, 2 * margin)),
                            radius, radius);
        painter.fillPath(path, Qt::black);
    }
    return argb.convertToFormat(QImage::Format_Alpha8);
}

TEST(Blur, ImagesWithLongRunsOfEqualLinesBlurAsAWhole) {
    struct Case {
        const char* what;
        QImage image;
        double sigma;
    };
    // Sigma 6 reads 17 pixels away: a run is cut when longer than 35 lines.
    const Case cases[] = {
        {"a card's fill", roundedCard({420, 260}, 30.4, 16), 6},
        {"a card's fill at twice the scale", roundedCard({840, 520}, 60.8, 32), 12},
        {"runs in the middle", noiseWithRuns({300, 200}, 90, 120, 40, 100, 1), 6},
        {"runs from the first line", noiseWithRuns({300, 200}, 0, 150, 0, 120, 2), 6},
        {"runs to the last line", noiseWithRuns({300, 200}, 140, 160, 90, 110, 3), 6},
        {"rows one line longer than kept", noiseWithRuns({400, 120}, 20, 340, 50, 36, 4), 6},
        {"columns one line longer than kept", noiseWithRuns({120, 400}, 50, 36, 20, 340, 11), 6},
        {"rows exactly as long as kept", noiseWithRuns({400, 100}, 20, 340, 30, 35, 5), 6},
        {"a long run of columns alone", noiseWithRuns({400, 60}, 20, 340, 0, 1, 6), 6},
        {"a long run of rows alone", noiseWithRuns({60, 400}, 0, 1, 20, 340, 7), 6},
        {"rows narrower than the blur reads", noiseWithRuns({20, 400}, 0, 1, 20, 340, 12), 6},
        {"columns shorter than the blur reads", noiseWithRuns({400, 20}, 20, 340, 0, 1, 13), 6},
        {"rows cut, narrower than the reach", noiseWithRuns({10, 400}, 0, 1, 20, 340, 14), 6},
        {"a small blur", noiseWithRuns({200, 200}, 10, 170, 15, 160, 8), 0.7},
        {"the largest blur", noiseWithRuns({500, 300}, 40, 420, 60, 200, 9), 24},
        {"all one value", noiseWithRuns({200, 200}, 0, 200, 0, 200, 10), 6},
    };
    for (const Case& c : cases) {
        std::vector<int> radii;
        // The plain rule with the radii the blur takes for the sigma (checked above).
        const std::vector<std::pair<double, std::vector<int>>> table = {
            {0.7, {1}}, {6, {5, 5, 6}}, {12, {11, 11, 12}}, {24, {23, 23, 24}}};
        for (const auto& [sigma, boxes] : table) {
            if (sigma == c.sigma) radii = boxes;
        }
        ASSERT_FALSE(radii.empty()) << c.what;
        QImage blurred = c.image.copy();
        blurAlpha(blurred, c.sigma);
        EXPECT_TRUE(blurred == plainBoxes(c.image, radii)) << c.what;
    }
}

}  // namespace
}  // namespace island::ui
