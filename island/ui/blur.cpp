// Built with the optimizer's loop vectorizer at full strength (see CMakeLists.txt): the passes are loops
// over whole rows of bytes, and a frame with a glowing pill or a card's shadow spends much of its time here.
#include "island/ui/blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "island/ui/layer.h"

namespace island::ui {
namespace {

// Box sizes for three passes approximating a gaussian of `sigma`.
std::array<int, 3> boxes(double sigma) {
    double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    int upper = lower + 2;
    double m =
        std::round((12 * sigma * sigma - 3 * lower * lower - 4 * 3 * lower - 3 * 3) / (-4 * lower - 4));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i) sizes[i] = i < m ? lower : upper;
    return sizes;
}

// The mean of a window by a multiplication: a division per pixel would cost more than the rest of the pass.
inline uchar mean(uint32_t sum, uint32_t scale) {
    return uchar((sum * scale + (1u << 23)) >> 24);
}

// One box pass along `Rows` rows at once: each pixel becomes the mean of the `2 radius + 1` pixels around
// it (zero outside the image). A row's running sum is a chain of dependent steps; several rows side by side
// keep the processor busy while each waits.
template <int Rows>
void boxRowsOf(const uchar* const* in, uchar* const* out, int width, int radius, uint32_t scale) {
    uint32_t sum[Rows] = {};
    for (int r = 0; r < Rows; ++r) {
        for (int i = 0; i <= std::min(radius, width - 1); ++i) sum[r] += in[r][i];
    }
    // Up to `a` nothing leaves the window yet; from `b` nothing enters it any more.
    const int a = std::min(radius, width);
    const int b = std::max(a, width - radius - 1);
    int x = 0;
    for (; x < a; ++x) {
        for (int r = 0; r < Rows; ++r) {
            out[r][x] = mean(sum[r], scale);
            if (x + radius + 1 < width) sum[r] += in[r][x + radius + 1];
        }
    }
    for (; x < b; ++x) {
        for (int r = 0; r < Rows; ++r) {
            out[r][x] = mean(sum[r], scale);
            sum[r] += uint32_t(in[r][x + radius + 1]) - in[r][x - radius];
        }
    }
    for (; x < width; ++x) {
        for (int r = 0; r < Rows; ++r) {
            out[r][x] = mean(sum[r], scale);
            sum[r] -= in[r][x - radius];
        }
    }
}

void boxRows(const QImage& source, QImage& target, int radius) {
    const int width = source.width();
    const int height = source.height();
    const uint32_t scale = (1u << 24) / uint32_t(2 * radius + 1);
    constexpr int rows = 4;
    int y = 0;
    for (; y + rows <= height; y += rows) {
        const uchar* in[rows];
        uchar* out[rows];
        for (int r = 0; r < rows; ++r) {
            in[r] = source.constScanLine(y + r);
            out[r] = target.scanLine(y + r);
        }
        boxRowsOf<rows>(in, out, width, radius, scale);
    }
    for (; y < height; ++y) {
        const uchar* in = source.constScanLine(y);
        uchar* out = target.scanLine(y);
        boxRowsOf<1>(&in, &out, width, radius, scale);
    }
}

// The same along columns, a whole row of running sums at a time so memory is read in order and the loops
// over a row vectorize.
void boxColumns(const QImage& source, QImage& target, int radius, std::vector<uint32_t>& kept) {
    const int width = source.width();
    const int height = source.height();
    const uint32_t scale = (1u << 24) / uint32_t(2 * radius + 1);
    kept.assign(size_t(width), 0);
    uint32_t* __restrict sums = kept.data();
    for (int i = 0; i <= std::min(radius, height - 1); ++i) {
        const uchar* __restrict row = source.constScanLine(i);
        for (int x = 0; x < width; ++x) sums[x] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        uchar* __restrict out = target.scanLine(y);
        for (int x = 0; x < width; ++x) out[x] = mean(sums[x], scale);
        const int enter = y + radius + 1;
        const int leave = y - radius;
        const uchar* __restrict entering = enter < height ? source.constScanLine(enter) : nullptr;
        const uchar* __restrict leaving = leave >= 0 ? source.constScanLine(leave) : nullptr;
        if (entering && leaving) {
            for (int x = 0; x < width; ++x) sums[x] += uint32_t(entering[x]) - leaving[x];
        } else if (entering) {
            for (int x = 0; x < width; ++x) sums[x] += entering[x];
        } else if (leaving) {
            for (int x = 0; x < width; ++x) sums[x] -= leaving[x];
        }
    }
}

}  // namespace

int blurReach(double sigma) {
    if (sigma < 0.2) return 0;
    int reach = 0;
    for (int size : boxes(sigma)) reach += std::max(0, (size - 1) / 2);
    return reach;
}

void blurAlpha(QImage& image, double sigma) {
    if (sigma < 0.2 || image.isNull()) return;
    LayerImage lent(image.size(), QImage::Format_Alpha8);
    QImage& scratch = lent.image();
    std::vector<uint32_t> sums;
    for (int size : boxes(sigma)) {
        int radius = (size - 1) / 2;
        if (radius <= 0) continue;
        boxRows(image, scratch, radius);
        boxColumns(scratch, image, radius, sums);
    }
}

}  // namespace island::ui
