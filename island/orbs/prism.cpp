#include "island/orbs/prism.h"

#include <cmath>
#include <numbers>

#include "island/orbs/orb_driver.h"

namespace island::orbs {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Per-frame values of the colour field, computed once before the pixel loops.
struct Field {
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

Field fieldFor(const PrismArgs& a) {
    Field f{};
    float activity = std::max(a.rec, a.work);
    f.radius = 0.79f + 0.05f * a.level + 0.025f * a.energy + 0.008f * std::sin(a.t * 1.9f);
    static constexpr float turns[4] = {0.9f, -0.7f, 1.15f, -0.85f};
    for (int i = 0; i < 4; ++i) {
        float angle = i * pi / 2 + a.t * turns[i] * (1 + 0.6f * a.energy) + a.spin;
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
    for (int k = 0; k < 3; ++k) {
        f.rimCos[k] = std::cos(rimTurn + k * 2 * pi / 3);
        f.rimSin[k] = std::sin(rimTurn + k * 2 * pi / 3);
    }
    f.rimStrength = 0.55f + 0.7f * a.level + 0.3f * a.rec + 0.3f * a.work;
    f.spectral = a.spectral;
    float lx = -0.35f, ly = -0.55f, lz = 0.76f;  // upper left, toward the viewer (screen y grows down)
    float length = std::sqrt(lx * lx + ly * ly + lz * lz);
    f.lx = lx / length, f.ly = ly / length, f.lz = lz / length;
    float hx = f.lx, hy = f.ly, hz = f.lz + 1;
    length = std::sqrt(hx * hx + hy * hy + hz * hz);
    f.hx = hx / length, f.hy = hy / length, f.hz = hz / length;
    f.core = 0.32f * a.level + 0.1f * a.energy;
    f.arcCos = std::cos(a.spin * 1.5f - pi / 2);
    f.arcSin = std::sin(a.spin * 1.5f - pi / 2);
    f.arc = a.work * (0.4f + 0.6f * a.curl);
    f.halo = 0.16f + 0.42f * a.energy + 0.12f * a.rec + 0.2f * a.work;
    f.haloReach = 1 / ((1 - f.radius) / f.radius);  // the halo ends at the canvas's edge
    f.frost = a.frost;
    return f;
}

// One row of the sphere. Kept free of calls and branches so that the compiler vectorises it.
void shadeRow(const Field f, const Grid grid, float uy, Span span, PixelRows& rows) {
    float* __restrict outR = rows.r.data();
    float* __restrict outG = rows.g.data();
    float* __restrict outB = rows.b.data();
    float* __restrict outA = rows.a.data();
    const float inverseRadius = 1 / f.radius;
    const float edgePixels = f.radius * grid.halfPixels;
    for (int i = span.first; i < span.last; ++i) {
        float ux = grid.origin + i * grid.step;
        float nx = ux * inverseRadius, ny = uy * inverseRadius;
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
        r += highlight + bounce * f.cr[2], g += highlight + bounce * f.cg[2],
            b += highlight + bounce * f.cb[2];

        // Frost: a milky veil, thicker toward the rim.
        float veil = f.frost * (0.28f + 0.4f * rim);
        r = mixf(r, 0.93f, veil), g = mixf(g, 0.95f, veil), b = mixf(b, 0.99f, veil);

        // Coverage with a one-pixel soft edge, and the halo outside it.
        float edge = clamp01f((1 - d) * edgePixels + 0.5f);
        float fall = clamp01f(1 - (d - 1) * f.haloReach);
        float halo = fall * fall * f.halo * (1 - edge);
        outR[i] = r * edge + rr * halo;
        outG[i] = g * edge + rg * halo;
        outB[i] = b * edge + rb * halo;
        outA[i] = edge + halo;
    }
}

}  // namespace

const QImage& Prism::draw(const PrismArgs& args, float scale) {
    FlushDenormals flush;
    Grid grid = gridFor(args.width, scale);
    prepareCanvas(image_, grid.side);
    rows_.resize(grid.side);
    Field field = fieldFor(args);
    for (int j = 0; j < grid.side; ++j) {
        float uy = grid.origin + j * grid.step;
        Span span = spanOf(grid, uy);
        clearOutside(rows_, grid.side, span);
        shadeRow(field, grid, uy, span, rows_);
        rows_.pack(reinterpret_cast<std::uint32_t*>(image_.scanLine(j)), grid.side);
    }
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
