#pragma once

// Small float helpers for the orbs' colour functions. Everything is inline arithmetic without branches or
// library calls (but sqrt), so the per-pixel loops vectorise.

#include <QImage>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace island::orbs {

// A colour with straight (not premultiplied) alpha, components in 0 ... 1, sRGB.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Rgba&) const = default;
};

inline float clamp01f(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float maxf(float a, float b) {
    return a > b ? a : b;
}
inline float mixf(float a, float b, float w) {
    return a + (b - a) * w;
}

// sin and cos for |a| up to about 2 (a few thousandths off at the ends).
inline float sinSmall(float a) {
    float a2 = a * a;
    return a * (1 - a2 * (1.0f / 6 - a2 * (1.0f / 120 - a2 * (1.0f / 5040))));
}
inline float cosSmall(float a) {
    float a2 = a * a;
    return 1 - a2 * (0.5f - a2 * (1.0f / 24 - a2 * (1.0f / 720 - a2 * (1.0f / 40320))));
}

// Rows of float channels that a colour function fills, reused from frame to frame, and their packing into
// a premultiplied ARGB image.
struct PixelRows {
    std::vector<float> r, g, b, a;
    void resize(int width) {
        r.resize(width);
        g.resize(width);
        b.resize(width);
        a.resize(width);
    }
    // Writes one row of premultiplied colour (components already multiplied by alpha) into `line`.
    void pack(std::uint32_t* line, int width) const;
};

// While alive, the thread's float unit treats values too small for a normal float as zero. Highlights and
// glows raise small numbers to high powers; left to the hardware's slow path for such values, one frame
// takes several times as long.
class FlushDenormals {
  public:
    FlushDenormals();
    ~FlushDenormals();
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

  private:
    unsigned saved_ = 0;
};

// Makes `image` a premultiplied ARGB image of `side` by `side` pixels, keeping its buffer when it already is.
void prepareCanvas(QImage& image, int side);

// A colour function's view of its argument `size` and the pixel grid: pixel (i, j) of a canvas of
// `side` pixels lies at ((i + 0.5) / scale, (j + 0.5) / scale) points, and u = (position - centre) / half.
struct Grid {
    int side = 0;          // pixels
    float half = 0;        // half the orb's side, in points
    float halfPixels = 0;  // the same in pixels
    float step = 0;        // one pixel in u units
    float origin = 0;      // u of pixel 0's centre
};
Grid gridFor(float sizePoints, float scale);

// The pixels [first, last) of a row at `uy` that lie within the unit circle (with a pixel to spare):
// nothing of an orb lies outside it, so only these are computed.
struct Span {
    int first = 0, last = 0;
};
Span spanOf(const Grid& grid, float uy);

// Zeroes the channels of a row outside `span`.
void clearOutside(PixelRows& rows, int width, Span span);

}  // namespace island::orbs
