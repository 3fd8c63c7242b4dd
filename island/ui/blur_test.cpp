// The blur's passes against the plain rule they speed up: each pass is the mean of the window around each
// pixel, zero outside the image, rounded to the nearest; rows first, then columns, for each of three boxes.
#include "island/ui/blur.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace island::ui
