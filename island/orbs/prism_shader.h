#pragma once

// The voice orb's colour function, one pixel at a time. The prism runs it over rows of floats that the
// compiler vectorises; the benchmark runs it as a plain loop over the pixels for comparison.

#include "island/orbs/colour_field.h"
#include "island/orbs/prism.h"

namespace island::orbs {

// Per-frame values of the colour field, computed once before the pixel loops.
struct PrismField {
    float radius;                // the sphere's radius in u units
    float bx[4], by[4];          // the liquid's four colour centres
    float cr[4], cg[4], cb[4];   // their colours
    float sharpness;             // how tightly each colour holds together
    float swirl;                 // twist of the liquid toward the centre
    float saturation, calm;      // idle sinks the colours toward a grey-blue
    float rimCos[3], rimSin[3];  // the rim's rainbow phases
    float rimStrength, spectral;
    float hx, hy, hz;           // highlight's half vector
    float lx, ly, lz;           // light direction
    float core;                 // the voice's inner light
    float arcCos, arcSin, arc;  // the transcribing arc
    float halo, haloReach;
    float frost;
};

PrismField prismField(const PrismArgs& args);

// One pixel's colour, premultiplied, and its coverage.
struct PrismPixel {
    float r, g, b, a;
};

// The pixel at (nx, ny) in units of the sphere's radius; `edgePixels` is that radius in pixels. Free of
// calls and branches so that a loop over it vectorises.
[[gnu::always_inline]] inline PrismPixel shadePrismPixel(const PrismField& f, float nx, float ny,
                                                         float edgePixels) {
    float d2 = nx * nx + ny * ny;
    float d = std::sqrt(d2);
    float z = std::sqrt(maxf(0, 1 - d2));

    // The liquid, seen through the glass: twisted toward the centre and swollen like under a lens.
    float twist = f.swirl * (1 - d2 < 0 ? 0 : 1 - d2);
    float s = sinSmall(twist), c = cosSmall(twist);
    float bulge = 1 / (0.55f + 0.45f * z);
    float qx = (nx * c - ny * s) * bulge;
    float qy = (nx * s + ny * c) * bulge;
    float sum = 0.03f, r = 0.03f * 0.10f, g = 0.03f * 0.11f, b = 0.03f * 0.22f;  // a deep blue between
    for (int k = 0; k < 4; ++k) {
        float dx = qx - f.bx[k], dy = qy - f.by[k];
        float w = 1 / (1 + f.sharpness * (dx * dx + dy * dy));
        w = w * w;
        sum += w;
        r += w * f.cr[k];
        g += w * f.cg[k];
        b += w * f.cb[k];
    }
    float inverse = 1 / sum;
    r *= inverse, g *= inverse, b *= inverse;
    float luma = 0.3f * r + 0.59f * g + 0.11f * b;
    r = luma + (r - luma) * f.saturation;
    g = luma + (g - luma) * f.saturation;
    b = luma + (b - luma) * f.saturation;
    r = mixf(0.50f, r, f.calm), g = mixf(0.56f, g, f.calm), b = mixf(0.70f, b, f.calm);

    // Light: deeper toward the rim, brighter where it faces the light, lit from within by the voice.
    float facing = maxf(0, nx * f.lx + ny * f.ly + z * f.lz);
    float shade = 0.42f + 0.40f * z + 0.28f * facing;
    float core = f.core * z * z * z;
    r = r * (shade + core) + 0.2f * core;
    g = g * (shade + core) + 0.2f * core;
    b = b * (shade + core) + 0.2f * core;

    // The caustic: light gathered by the glass low on the far side.
    float cx = nx - 0.28f, cy = ny - 0.52f;
    float caustic = 1 / (1 + 9 * (cx * cx + cy * cy));
    caustic = caustic * caustic * (0.18f + 0.3f * f.core + 0.25f * f.calm) * z;
    r += caustic * (0.5f + 0.5f * r), g += caustic * (0.5f + 0.5f * g), b += caustic * (0.5f + 0.5f * b);

    // The rim: a turning rainbow (or white), strongest at the very edge.
    float rim = 1 - z;
    float rim3 = rim * rim * rim;
    float inverseLength = 1 / (d + 1e-4f);
    float ex = nx * inverseLength, ey = ny * inverseLength;
    float rr = 0.5f + 0.5f * (ex * f.rimCos[0] + ey * f.rimSin[0]);
    float rg = 0.5f + 0.5f * (ex * f.rimCos[1] + ey * f.rimSin[1]);
    float rb = 0.5f + 0.5f * (ex * f.rimCos[2] + ey * f.rimSin[2]);
    rr = mixf(0.9f, 0.25f + 1.0f * rr, f.spectral);
    rg = mixf(0.92f, 0.25f + 1.0f * rg, f.spectral);
    rb = mixf(1.0f, 0.25f + 1.0f * rb, f.spectral);
    // While transcribing a bright arc runs round the rim; it fades inward to nothing, or its angle would
    // reach the centre as a wedge.
    float arc = maxf(0, ex * f.arcCos + ey * f.arcSin);
    arc *= arc;
    arc *= arc;
    arc *= arc;
    float rimLight = f.rimStrength * rim3 + f.arc * arc * rim * (0.3f + 0.7f * rim);
    r += rr * rimLight, g += rg * rimLight, b += rb * rimLight;

    // Highlights: a sharp one up left (softened by frost) and a faint bounce down right.
    float h = maxf(0, nx * f.hx + ny * f.hy + z * f.hz);
    float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4;
    // The window: a tilted, soft-edged ellipse of reflected light.
    float wx = nx + 0.34f, wy = ny + 0.44f;
    float along = (wx * 0.82f + wy * 0.57f) * (1 / 0.24f);
    float across = (wy * 0.82f - wx * 0.57f) * (1 / 0.13f);
    float window = clamp01f((1 - (along * along + across * across)) * 2.2f);
    window = window * window * (3 - 2 * window);
    float highlight = 0.85f * window * (1 - 0.7f * f.frost) + (0.08f + 0.2f * f.frost) * h8 * h4;
    float bounce = maxf(0, nx * 0.55f + ny * 0.75f) * rim * rim * 0.35f;
    r += highlight + bounce * f.cr[2], g += highlight + bounce * f.cg[2], b += highlight + bounce * f.cb[2];

    // Frost: a milky veil, thicker toward the rim.
    float veil = f.frost * (0.28f + 0.4f * rim);
    r = mixf(r, 0.93f, veil), g = mixf(g, 0.95f, veil), b = mixf(b, 0.99f, veil);

    // Coverage with a one-pixel soft edge, and the halo outside it.
    float edge = clamp01f((1 - d) * edgePixels + 0.5f);
    float fall = clamp01f(1 - (d - 1) * f.haloReach);
    float halo = fall * fall * f.halo * (1 - edge);
    return {r * edge + rr * halo, g * edge + rg * halo, b * edge + rb * halo, edge + halo};
}

}  // namespace island::orbs
