#include "island/orbs/lens.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "island/orbs/orb_driver.h"
#include "island/orbs/prism.h"

namespace island::orbs {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

struct Field {
    float radius;
    float rimCos[3], rimSin[3];
    float rimStrength;
    float tint[3];  // the colours' mean, for the tinted rim and the smoky glass
    float liquidX[4], liquidY[4], cr[4], cg[4], cb[4];
    float ripple, rippleCos, rippleSin;  // the voice's wobble of the refraction
    float arcCos, arcSin, arc;
    float halo, haloReach;
    float pixelsToSample;  // u units to picture pixels
    float centreX, centreY;
};

Field fieldFor(const LensArgs& a, const QImage* picture) {
    Field f{};
    f.radius = lensGlassRadius + 0.04f * a.level + 0.02f * a.energy;
    float rimTurn = a.t * 0.8f + a.spin;
    for (int k = 0; k < 3; ++k) {
        f.rimCos[k] = std::cos(rimTurn + k * 2 * pi / 3);
        f.rimSin[k] = std::sin(rimTurn + k * 2 * pi / 3);
    }
    f.rimStrength = 0.35f + 0.8f * a.level + 0.25f * a.rec + 0.3f * a.work;
    for (int k = 0; k < 4; ++k) {
        float angle = k * pi / 2 + a.t * (k % 2 ? -0.8f : 0.9f) + a.spin;
        f.liquidX[k] = 0.38f * std::cos(angle);
        f.liquidY[k] = 0.38f * std::sin(angle);
        f.cr[k] = a.colors[k].r, f.cg[k] = a.colors[k].g, f.cb[k] = a.colors[k].b;
        f.tint[0] += a.colors[k].r / 4, f.tint[1] += a.colors[k].g / 4, f.tint[2] += a.colors[k].b / 4;
    }
    f.ripple = 0.035f * a.level + 0.01f * a.energy;
    f.rippleCos = std::cos(a.t * 6);
    f.rippleSin = std::sin(a.t * 6);
    f.arcCos = std::cos(a.spin * 1.5f - pi / 2);
    f.arcSin = std::sin(a.spin * 1.5f - pi / 2);
    f.arc = a.work * (0.4f + 0.6f * a.curl);
    f.halo = 0.1f + 0.3f * a.energy + 0.1f * a.rec;
    f.haloReach = f.radius / (1 - f.radius);
    if (picture) {
        // The picture spans `reach` times the orb: u = +-reach at its edges.
        f.pixelsToSample = picture->width() / (2 * a.reach);
        f.centreX = picture->width() / 2.0f;
        f.centreY = picture->height() / 2.0f;
    }
    return f;
}

// Where each pixel of a row looks into the picture, and how far its colours split. Vectorised.
void refractRow(const Field f, const Grid grid, float uy, Span span, float* __restrict sx,
                float* __restrict sy, float* __restrict split) {
    const float inverseRadius = 1 / f.radius;
    for (int i = span.first; i < span.last; ++i) {
        float ux = grid.origin + i * grid.step;
        float nx = ux * inverseRadius, ny = uy * inverseRadius;
        float d2 = nx * nx + ny * ny;
        float z = std::sqrt(maxf(0, 1 - d2));
        // A magnifier: 1.7 times in the middle, the rim squeezed; the voice makes the glass shiver.
        float gain = 0.58f + 0.5f * d2 * d2;
        float wave = d2 * 3 - 1.5f;  // rings that run outward: sin(wave - phase)
        float wobble = 1 + f.ripple * (sinSmall(wave) * f.rippleCos - cosSmall(wave) * f.rippleSin);
        float m = gain * wobble;
        sx[i] = f.centreX + ux * m * f.pixelsToSample;
        sy[i] = f.centreY + uy * m * f.pixelsToSample;
        float rim = 1 - z;
        split[i] = rim * rim * rim * 0.06f * f.pixelsToSample;
    }
}

// Reads one channel of a 32-bit picture, bilinear and clamped to its edge.
struct Sampler {
    const uchar* bits;
    qsizetype stride;
    int width, height;

    explicit Sampler(const QImage& picture)
        : bits(picture.constBits()),
          stride(picture.bytesPerLine()),
          width(picture.width()),
          height(picture.height()) {}

    float channel(float x, float y, int shift) const {
        float fx = std::clamp(x - 0.5f, 0.0f, width - 1.001f);
        float fy = std::clamp(y - 0.5f, 0.0f, height - 1.001f);
        int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        float ax = fx - x0, ay = fy - y0;
        auto line0 = reinterpret_cast<const std::uint32_t*>(bits + y0 * stride);
        auto line1 = reinterpret_cast<const std::uint32_t*>(bits + std::min(y0 + 1, height - 1) * stride);
        int x1 = std::min(x0 + 1, width - 1);
        auto c = [shift](std::uint32_t p) { return static_cast<float>((p >> shift) & 0xff) * (1.0f / 255); };
        float top = c(line0[x0]) + (c(line0[x1]) - c(line0[x0])) * ax;
        float bottom = c(line1[x0]) + (c(line1[x1]) - c(line1[x0])) * ax;
        return top + (bottom - top) * ay;
    }
};

// The glass over what lies behind it (already in rows.r/g/b as seen through the glass). Vectorised.
void glassRow(const Field f, const Grid grid, float uy, Span span, float hasPicture, PixelRows& rows) {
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
        float rim = 1 - z;

        // Without a picture: smoky glass holding a faint liquid of the colours.
        float sum = 0.2f, lr = 0.2f * 0.08f, lg = 0.2f * 0.09f, lb = 0.2f * 0.13f;
        for (int k = 0; k < 4; ++k) {
            float dx = nx - f.liquidX[k], dy = ny - f.liquidY[k];
            float w = 1 / (1 + 7 * (dx * dx + dy * dy));
            w = w * w;
            sum += w, lr += w * f.cr[k], lg += w * f.cg[k], lb += w * f.cb[k];
        }
        float inverse = 0.55f / sum;
        float r = mixf(lr * inverse, outR[i], hasPicture);
        float g = mixf(lg * inverse, outG[i], hasPicture);
        float b = mixf(lb * inverse, outB[i], hasPicture);

        // The glass darkens toward its rim and takes a little of the colours' tint there.
        float depth = 0.78f + 0.22f * z;
        float tinted = 0.25f * rim * rim;
        r = mixf(r * depth, f.tint[0], tinted), g = mixf(g * depth, f.tint[1], tinted),
        b = mixf(b * depth, f.tint[2], tinted);

        // The rainbow rim, and the arc while transcribing.
        float inverseLength = 1 / (d + 1e-4f);
        float ex = nx * inverseLength, ey = ny * inverseLength;
        float rr = 0.3f + 0.9f * (0.5f + 0.5f * (ex * f.rimCos[0] + ey * f.rimSin[0]));
        float rg = 0.3f + 0.9f * (0.5f + 0.5f * (ex * f.rimCos[1] + ey * f.rimSin[1]));
        float rb = 0.3f + 0.9f * (0.5f + 0.5f * (ex * f.rimCos[2] + ey * f.rimSin[2]));
        float arc = maxf(0, ex * f.arcCos + ey * f.arcSin);
        arc *= arc;
        arc *= arc;
        arc *= arc;
        float rim4 = rim * rim * rim * rim;
        // The arc fades inward to nothing, so its angle never reaches the centre as a wedge.
        float rimLight = f.rimStrength * rim4 + f.arc * arc * rim * (0.2f + 0.8f * rim);
        r += rr * rimLight, g += rg * rimLight, b += rb * rimLight;

        // The window highlight, a soft sheen, and the caustic low on the far side.
        float wx = nx + 0.34f, wy = ny + 0.44f;
        float along = (wx * 0.82f + wy * 0.57f) * (1 / 0.24f);
        float across = (wy * 0.82f - wx * 0.57f) * (1 / 0.13f);
        float window = clamp01f((1 - (along * along + across * across)) * 2.2f);
        window = window * window * (3 - 2 * window);
        float cx = nx - 0.28f, cy = ny - 0.52f;
        float caustic = 1 / (1 + 10 * (cx * cx + cy * cy));
        caustic = caustic * caustic * 0.22f * z;
        float light = 0.8f * window + caustic;
        r += light, g += light, b += light;

        float edge = clamp01f((1 - d) * edgePixels + 0.5f);
        float body = edge * mixf(0.82f, 1.0f, hasPicture);  // smoky glass lets a little through
        float fall = clamp01f(1 - (d - 1) * f.haloReach);
        float halo = fall * fall * f.halo * (1 - edge);
        outR[i] = r * body + rr * halo;
        outG[i] = g * body + rg * halo;
        outB[i] = b * body + rb * halo;
        outA[i] = body + halo;
    }
}

}  // namespace

const QImage& Lens::draw(const LensArgs& args, float scale) {
    FlushDenormals flush;
    Grid grid = gridFor(args.width, scale);
    prepareCanvas(image_, grid.side);
    rows_.resize(grid.side);
    sampleX_.resize(grid.side);
    sampleY_.resize(grid.side);
    split_.resize(grid.side);

    const QImage* picture = nullptr;
    if (args.hasBackdrop > 0 && args.backdrop && !args.backdrop->isNull()) {
        auto format = args.backdrop->format();
        if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
            format == QImage::Format_ARGB32_Premultiplied) {
            picture = args.backdrop;  // the screen's own format: read it as it is
        } else {
            backdrop_ = args.backdrop->convertToFormat(QImage::Format_RGB32);
            picture = &backdrop_;
        }
    }
    Field field = fieldFor(args, picture);
    const float hasPicture = picture ? 1.0f : 0.0f;

    std::optional<Sampler> sampler;
    if (picture) sampler.emplace(*picture);
    // The picture shows only through the glass: pixels past its edge (and a pixel more) read nothing.
    const float glassReach = field.radius + 1.5f * grid.step;
    const float inverseScale = 1 / (field.pixelsToSample + 1e-6f);
    for (int j = 0; j < grid.side; ++j) {
        float uy = grid.origin + j * grid.step;
        Span span = spanOf(grid, uy);
        clearOutside(rows_, grid.side, span);
        if (sampler) {
            refractRow(field, grid, uy, span, sampleX_.data(), sampleY_.data(), split_.data());
            for (int i = span.first; i < span.last; ++i) {
                float ux = grid.origin + i * grid.step;
                if (ux * ux + uy * uy > glassReach * glassReach) {
                    rows_.r[i] = rows_.g[i] = rows_.b[i] = 0;
                    continue;
                }
                float dx = (sampleX_[i] - field.centreX) * split_[i] * inverseScale;
                float dy = (sampleY_[i] - field.centreY) * split_[i] * inverseScale;
                rows_.r[i] = sampler->channel(sampleX_[i] + dx, sampleY_[i] + dy, 16);
                rows_.g[i] = sampler->channel(sampleX_[i], sampleY_[i], 8);
                rows_.b[i] = sampler->channel(sampleX_[i] - dx, sampleY_[i] - dy, 0);
            }
        }
        glassRow(field, grid, uy, span, hasPicture, rows_);
        rows_.pack(reinterpret_cast<std::uint32_t*>(image_.scanLine(j)), grid.side);
    }
    return image_;
}

LensArgs lensArgs(const OrbFrame& frame, const QImage* backdrop) {
    LensArgs a;
    a.width = a.height = static_cast<float>(frame.size);
    a.t = static_cast<float>(frame.t);
    a.level = static_cast<float>(frame.level);
    a.energy = static_cast<float>(frame.energy);
    a.rec = static_cast<float>(frame.rec);
    a.work = static_cast<float>(frame.work);
    a.colors = rainbow;
    a.spin = static_cast<float>(frame.spin);
    a.curl = static_cast<float>(frame.curl);
    a.backdrop = backdrop;
    a.hasBackdrop = backdrop ? 1 : 0;
    return a;
}

}  // namespace island::orbs
