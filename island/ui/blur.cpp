// Built with the optimizer's loop vectorizer at full strength (see CMakeLists.txt): the passes are loops
// over whole rows of bytes, and a frame with a glowing pill or a card's shadow spends much of its time here.
#include "island/ui/blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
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

void blurWhole(QImage& image, double sigma) {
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

// A run of equal lines (rows or columns): [first, first + length).
struct Band {
    int first = 0;
    int length = 1;
};

// The longest run of lines each equal to the one before (`differs[i]` is zero where line i equals line
// i - 1).
template <class Differs>
Band longestBand(const Differs& differs, int count) {
    Band best;
    int first = 0;
    for (int i = 1; i <= count; ++i) {
        if (i < count && !differs[size_t(i)]) continue;
        if (i - first > best.length) best = {first, i - first};
        first = i;
    }
    return best;
}

// Where line `i` of the whole blurred image is found in the blur of the image with all but `kept` lines of
// `band` taken out, `reach` being how far the blur reads: before the band's middle it is the same line, past
// it the line as far back as lines were taken out, and in the middle (every line read there lies in the band)
// the line `reach` into the band.
int lineFrom(int i, const Band& band, int kept, int reach) {
    const int removed = band.length - kept;
    const int middle = band.first + kept - reach;
    if (i < middle) return i;
    if (i - removed >= middle) return i - removed;
    return band.first + reach;
}

// Whether the image has a long run of equal rows and of equal columns (the straight sides of a card's fill),
// and if so, blurs the image with the runs cut short and widens the blur again: every pixel the blur gives
// in the middle of a run reads nothing but that run's lines, so it is the same along the run. Pixel for pixel
// the blur of the whole image, for a fraction of the pixels. False when nothing is worth cutting.
bool blurBanded(QImage& image, double sigma) {
    const int width = image.width();
    const int height = image.height();
    const int reach = blurReach(sigma);
    // The run keeps enough lines that its middle line reads none from outside it.
    const int kept = 2 * reach + 1;
    std::vector<uint8_t> rowDiffers(size_t(height), 1);
    for (int y = 1; y < height; ++y)
        rowDiffers[size_t(y)] =
            std::memcmp(image.constScanLine(y), image.constScanLine(y - 1), size_t(width)) != 0;
    const Band rows = longestBand(rowDiffers, height);
    std::vector<uint8_t> columnDiffers(size_t(width), 0);
    columnDiffers[0] = 1;
    for (int y = 0; y < height; ++y) {
        // A row equal to the one before has the same differences along it.
        if (y > 0 && !rowDiffers[size_t(y)]) continue;
        const uchar* __restrict row = image.constScanLine(y);
        uint8_t* __restrict differs = columnDiffers.data();
        for (int x = 1; x < width; ++x) differs[x] |= uint8_t(row[x] ^ row[x - 1]);
    }
    const Band columns = longestBand(columnDiffers, width);
    const Band rowBand = rows.length > kept ? rows : Band{0, kept};
    const Band columnBand = columns.length > kept ? columns : Band{0, kept};
    const int cutWidth = width - (columnBand.length - kept);
    const int cutHeight = height - (rowBand.length - kept);
    // Cutting and widening cost about two of the blur's passes: not worth it for a small cut.
    if (qint64(cutWidth) * cutHeight * 4 > qint64(width) * height * 3) return false;
    LayerImage lent(QSize(cutWidth, cutHeight), QImage::Format_Alpha8);
    QImage& cut = lent.image();
    // The cut image holds the lines of the whole one but those of the runs past their first `kept`.
    // Uncut, the columns are copied whole: an image may be narrower than the run kept.
    const int columnsRemoved = columnBand.length - kept;
    const int columnsBefore = std::min(columnBand.first + kept, width);
    for (int y = 0; y < cutHeight; ++y) {
        const int from = y < rowBand.first + kept ? y : y + (rowBand.length - kept);
        const uchar* in = image.constScanLine(from);
        uchar* out = cut.scanLine(y);
        std::memcpy(out, in, size_t(columnsBefore));
        std::memcpy(out + columnsBefore, in + columnsBefore + columnsRemoved,
                    size_t(cutWidth - columnsBefore));
    }
    blurWhole(cut, sigma);
    // Each row of the result widens a row of the cut blur: the part before the run's middle, the middle (one
    // value), the part after it.
    const int middle = std::min(columnBand.first + kept - reach, width);
    const uchar* previous = nullptr;
    for (int y = 0; y < height; ++y) {
        const uchar* in = cut.constScanLine(lineFrom(y, rowBand, kept, reach));
        uchar* out = image.scanLine(y);
        if (in == previous) {
            std::memcpy(out, image.constScanLine(y - 1), size_t(width));
            continue;
        }
        previous = in;
        std::memcpy(out, in, size_t(middle));
        // With no columns cut, an image narrower than the blur's reach has no middle column to read.
        if (columnsRemoved > 0)
            std::memset(out + middle, in[columnBand.first + reach], size_t(columnsRemoved));
        std::memcpy(out + middle + columnsRemoved, in + middle, size_t(width - middle - columnsRemoved));
    }
    return true;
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
    if (!blurBanded(image, sigma)) blurWhole(image, sigma);
}

}  // namespace island::ui
