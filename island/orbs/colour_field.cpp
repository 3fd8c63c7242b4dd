/*
 * Maps an orb's size to a pixel grid, finds which pixels of a row the unit circle touches, and
 * turns float rows into image pixels. A draw calls gridFor and prepareCanvas once, then for each
 * row spanOf, clearOutside, its own colour loop over the span, and pack.
 */
#include "island/orbs/colour_field.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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
            // With alpha 0.5, a component of 0.7 is cut to 0.5 and both pack as 128.
            float c = v < 0 ? 0 : (v > alpha ? alpha : v);
            return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
        };
        line[i] = (static_cast<std::uint32_t>(alpha * 255.0f + 0.5f) << 24) | (channel(pr[i]) << 16) |
                  (channel(pg[i]) << 8) | channel(pb[i]);
    }
}

#if defined(__SSE__)
FlushDenormals::FlushDenormals() : saved_(_mm_getcsr()) {
    _mm_setcsr(saved_ | 0x8040);  // flush to zero, denormals are zero
}
FlushDenormals::~FlushDenormals() {
    _mm_setcsr(saved_);
}
#else
FlushDenormals::FlushDenormals() = default;
FlushDenormals::~FlushDenormals() = default;
#endif

void prepareCanvas(QImage& image, int side) {
    if (image.width() != side || image.height() != side ||
        image.format() != QImage::Format_ARGB32_Premultiplied) {
        // The new buffer is uninitialised and a kept one still holds the last frame, so the caller
        // must write every pixel.
        image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    }
}

Grid gridFor(float sizePoints, float scale) {
    Grid grid;
    // 80 points at scale 2 give side 160, halfPixels 80, step 0.0125 and origin -0.99375.
    grid.side = std::max(1, static_cast<int>(std::lround(sizePoints * scale)));
    grid.half = sizePoints / 2;
    grid.halfPixels = grid.half * scale;
    grid.step = 1 / grid.halfPixels;
    grid.origin = (0.5f - grid.halfPixels) / grid.halfPixels;
    return grid;
}

Span spanOf(const Grid& grid, float uy) {
    float reach = 1 - uy * uy;
    if (reach <= 0) return {};
    float extent = std::sqrt(reach) + grid.step;
    // On that 160-pixel grid uy = 0.8 gives extent 0.6125, so first is 30 and last 130.
    int first = static_cast<int>(std::floor((-extent - grid.origin) / grid.step));
    int last = static_cast<int>(std::ceil((extent - grid.origin) / grid.step)) + 1;
    return {std::clamp(first, 0, grid.side), std::clamp(last, 0, grid.side)};
}

// Needed because rows are reused and pack reads the full width. An empty span {0, 0} zeroes the
// whole row.
void clearOutside(PixelRows& rows, int width, Span span) {
    for (auto* channel : {&rows.r, &rows.g, &rows.b, &rows.a}) {
        std::fill(channel->begin(), channel->begin() + span.first, 0.0f);
        std::fill(channel->begin() + span.last, channel->begin() + width, 0.0f);
    }
}

}  // namespace island::orbs
