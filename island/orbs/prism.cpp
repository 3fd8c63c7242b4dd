/*
 * Computes the prism orb's image on the CPU. A frame's smoothed values become arguments, these
 * become one field of values that hold for the whole frame, and each row is then shaded from that
 * field into floats and packed into the image. Rows and image belong to the prism and are reused,
 * so each draw overwrites the result of the last.
 */
#include "island/orbs/prism.h"

#include <cmath>
#include <numbers>

#include "island/orbs/orb_driver.h"
#include "island/orbs/prism_shader.h"

namespace island::orbs {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

}  // namespace

// Sines, cosines and square roots that do not depend on the pixel are worked out here once a
// frame, which leaves the pixel loop to read them.
PrismField prismField(const PrismArgs& a) {
    PrismField f{};
    float activity = std::max(a.rec, a.work);
    // With level and energy at 1 the radius peaks at 0.873. It must stay below 1, or the division
    // for haloReach breaks down.
    f.radius = 0.79f + 0.05f * a.level + 0.025f * a.energy + 0.008f * std::sin(a.t * 1.9f);
    static constexpr float turns[4] = {0.9f, -0.7f, 1.15f, -0.85f};
    for (int i = 0; i < 4; ++i) {
        // The four colours start a quarter turn apart and drift at different speeds, two each way,
        // so their pattern keeps shifting.
        float angle = i * pi / 2 + a.t * turns[i] * (1 + 0.6f * a.energy) + a.spin;
        // Work pushes the colours outward and steadies them: reach swings between 0.22 and 0.46 at
        // work 0, and between 0.374 and 0.542 at work 1.
        float reach =
            (0.34f + 0.12f * std::sin(a.t * 0.7f + i * 1.3f)) * (1 - 0.3f * a.work) + 0.22f * a.work;
        f.bx[i] = reach * std::cos(angle);
        f.by[i] = reach * std::sin(angle);
        f.cr[i] = a.colors[i].r;
        f.cg[i] = a.colors[i].g;
        f.cb[i] = a.colors[i].b;
    }
    f.sharpness = 6.0f - 1.5f * a.energy - 0.8f * a.level;
    f.swirl = 0.5f + 0.9f * a.curl + 0.4f * a.energy;
    f.saturation = 0.45f + 0.55f * activity;
    f.calm = 0.6f + 0.4f * activity;
    float rimTurn = a.t * 0.8f + a.spin;
    // Three directions a third of a turn apart, turning together.
    for (int k = 0; k < 3; ++k) {
        f.rimCos[k] = std::cos(rimTurn + k * 2 * pi / 3);
        f.rimSin[k] = std::sin(rimTurn + k * 2 * pi / 3);
    }
    f.rimStrength = 0.55f + 0.7f * a.level + 0.3f * a.rec + 0.3f * a.work;
    f.spectral = a.spectral;
    float lx = -0.35f, ly = -0.55f, lz = 0.76f;  // upper left, toward the viewer (screen y grows down)
    float length = std::sqrt(lx * lx + ly * ly + lz * lz);
    f.lx = lx / length, f.ly = ly / length, f.lz = lz / length;
    // The half vector between the light and a viewer straight ahead at (0, 0, 1), scaled to length
    // 1 for the highlight.
    float hx = f.lx, hy = f.ly, hz = f.lz + 1;
    length = std::sqrt(hx * hx + hy * hy + hz * hz);
    f.hx = hx / length, f.hy = hy / length, f.hz = hz / length;
    f.core = 0.32f * a.level + 0.1f * a.energy;
    // The quarter turn back puts the arc at the top when spin is 0: cosine 0 and sine -1, with y
    // growing down.
    f.arcCos = std::cos(a.spin * 1.5f - pi / 2);
    f.arcSin = std::sin(a.spin * 1.5f - pi / 2);
    f.arc = a.work * (0.4f + 0.6f * a.curl);
    f.halo = 0.16f + 0.42f * a.energy + 0.12f * a.rec + 0.2f * a.work;
    // At radius 0.8 the edge lies 0.25 radii beyond the rim, which gives 4.
    f.haloReach = 1 / ((1 - f.radius) / f.radius);  // the halo ends at the canvas's edge
    f.frost = a.frost;
    return f;
}

namespace {

// One row of the sphere into the rows of floats.
void shadeRow(const PrismField f, const Grid grid, float uy, Span span, PixelRows& rows) {
    // The __restrict promise holds because the four channels are separate arrays; it lets the
    // compiler shade several pixels at once.
    float* __restrict outR = rows.r.data();
    float* __restrict outG = rows.g.data();
    float* __restrict outB = rows.b.data();
    float* __restrict outA = rows.a.data();
    const float inverseRadius = 1 / f.radius;
    const float edgePixels = f.radius * grid.halfPixels;
    // Positions are divided by the radius, so the sphere's rim lies at distance 1 whatever its
    // size.
    const float ny = uy * inverseRadius;
    for (int i = span.first; i < span.last; ++i) {
        float ux = grid.origin + i * grid.step;
        PrismPixel p = shadePrismPixel(f, ux * inverseRadius, ny, edgePixels);
        outR[i] = p.r;
        outG[i] = p.g;
        outB[i] = p.b;
        outA[i] = p.a;
    }
}

}  // namespace

const QImage& Prism::draw(const PrismArgs& args, float scale) {
    // Must live until draw returns, since it covers the shading of all rows.
    FlushDenormals flush;
    Grid grid = gridFor(args.width, scale);
    prepareCanvas(image_, grid.side);
    rows_.resize(grid.side);
    PrismField field = prismField(args);
    for (int j = 0; j < grid.side; ++j) {
        float uy = grid.origin + j * grid.step;
        Span span = spanOf(grid, uy);
        // The row buffers still hold the previous row, so whatever lies outside this row's span is
        // cleared before packing; otherwise a wider row would leave its colours beside a narrower
        // one.
        clearOutside(rows_, grid.side, span);
        shadeRow(field, grid, uy, span, rows_);
        rows_.pack(reinterpret_cast<std::uint32_t*>(image_.scanLine(j)), grid.side);
    }
    // The reference points at the prism's own image and shows new pixels after the next draw.
    return image_;
}

PrismArgs prismArgs(const OrbFrame& frame, float frost, bool spectral) {
    PrismArgs a;
    a.width = a.height = static_cast<float>(frame.size);
    a.t = static_cast<float>(frame.t);
    a.level = static_cast<float>(frame.level);
    a.energy = static_cast<float>(frame.energy);
    a.rec = static_cast<float>(frame.rec);
    a.work = static_cast<float>(frame.work);
    a.colors = rainbow;
    a.frost = frost;
    a.spectral = spectral ? 1 : 0;
    a.spin = static_cast<float>(frame.spin);
    a.curl = static_cast<float>(frame.curl);
    return a;
}

}  // namespace island::orbs
