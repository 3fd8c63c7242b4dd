/*
 * Compares two pictures pixel by pixel in one common format, so differences in how they are stored
 * do not matter by themselves.
 */
#include "island/testing/image_gap.h"

#include <algorithm>
#include <cstdlib>

namespace island {

int largestChannelGap(const QImage& a, const QImage& b) {
    // One more than 255, the widest gap a channel can have, so it exceeds every real result.
    if (a.size() != b.size()) return 256;
    const QImage one = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage other = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb p = one.pixel(x, y), q = other.pixel(x, y);
            largest = std::max({largest, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

}  // namespace island
