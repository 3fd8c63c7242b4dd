#include "island/orbs/colour_field.h"

#include <algorithm>

namespace island::orbs {

void PixelRows::pack(std::uint32_t* line, int width) const {
    const float* __restrict pr = r.data();
    const float* __restrict pg = g.data();
    const float* __restrict pb = b.data();
    const float* __restrict pa = a.data();
    for (int i = 0; i < width; ++i) {
        float alpha = clamp01f(pa[i]);
        // Premultiplied components never exceed alpha.
        auto channel = [alpha](float v) {
            float c = v < 0 ? 0 : (v > alpha ? alpha : v);
            return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
        };
        line[i] = (static_cast<std::uint32_t>(alpha * 255.0f + 0.5f) << 24) | (channel(pr[i]) << 16) |
                  (channel(pg[i]) << 8) | channel(pb[i]);
    }
}

void prepareCanvas(QImage& image, int side) {
    if (image.width() != side || image.height() != side ||
        image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    }
}

Grid gridFor(float sizePoints, float scale) {
    Grid grid;
    grid.side = std::max(1, static_cast<int>(std::lround(sizePoints * scale)));
    grid.half = sizePoints / 2;
    grid.halfPixels = grid.half * scale;
    grid.step = 1 / grid.halfPixels;
    grid.origin = (0.5f - grid.halfPixels) / grid.halfPixels;
    return grid;
}

}  // namespace island::orbs
