#pragma once

#include <QImage>

namespace island {

// The largest difference of one channel (alpha, red, green or blue, premultiplied) between two pictures; 256
// when their sizes differ.
int largestChannelGap(const QImage& a, const QImage& b);

}  // namespace island
