/*
 * Computes motion from the given time alone: the curves keep no running state, so a frame can be
 * asked for twice or in any order. The wandering pointer moves between directions that scatter
 * draws from noise, and typing looks up a timetable built once on first use. The rewind, blink,
 * zoom and pointer curves are made of pieces that meet at their ends, so a changed duration or
 * height must be carried into the neighbouring piece.
 */
#include "island/orbs/orb_curves.h"

#include <cmath>
#include <numbers>

namespace island::orbs {

namespace {

using std::numbers::pi;

Vec3 normalised(Vec3 v) {
    double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0) return v;
    return {v.x / length, v.y / length, v.z / length};
}

Vec3 onFront(double x, double y) {
    return {x, y, std::sqrt(std::max(0.0, 1 - x * x - y * y))};
}

TypingScript buildScript() {
    TypingScript script;
    script.text = {"xxxx xxx xx", "xxxxx xx xxxx", "xxx xxxxx"};
    double at = 0;
    for (int row = 0; row < 3; ++row) {
        auto line = script.text[row];
        for (int col = 0; col < static_cast<int>(line.size()); ++col) {
            script.keyOf[row].push_back(static_cast<int>(script.keys.size()));
            // The key is stored before its delay is added, so the delay is the wait until the next
            // key: 200 ms after a space, 350 after a line and 70 to 130 otherwise.
            script.keys.push_back({row, col, at});
            if (line[col] == ' ') {
                at += 200;
            } else if (col == static_cast<int>(line.size()) - 1) {
                at += 350;
            } else {
                at += 70 + 60 * noise(row * 31 + col);
            }
        }
    }
    script.typed = script.keys.back().at;
    script.paragraph = script.typed + 1300;
    return script;
}

}  // namespace

const std::array<double, 6> PAN{pi / 2, 3 * pi / 2, pi / 4, pi, 0, 5 * pi / 4};

const TypingScript& typingScript() {
    static const TypingScript script = buildScript();
    return script;
}

double noise(double v) {
    double u = std::sin(v * 127.1) * 43758.5453;
    return u - std::floor(u);
}

Vec3 scatter(double n) {
    double azimuth = 1.5 * noise(n) + 2.45 * n;
    double elevation = (15 + 30 * noise(n + 0.5)) * pi / 180;
    return {std::sin(elevation) * std::cos(azimuth), std::sin(elevation) * std::sin(azimuth),
            std::cos(elevation)};
}

// One cycle of 3200 runs at rate b, brakes, springs back by e and gathers speed again. It gains
// 2200b - 1260b = 940b net, which is what each of the c whole cycles before it adds.
double rewind(double a, double b) {
    double c = std::floor(a / 3200);
    double p = a - 3200 * c;
    double e = 1260 * b;
    double v;
    if (p < 2000) {
        v = p * b;
    } else if (p < 2200) {
        double f = (p - 2000) / 200;
        v = (2000 + 200 * (f - f * f / 2)) * b;
    } else if (p < 3000) {
        double f = (p - 2200) / 800;
        // At f = 1 the cosine is -1 and the last term cancels what is left of the decay, so the
        // spring ends exactly e back.
        v = 2100 * b - e * (1 - std::cos(3 * pi * f) * std::exp(-4.5 * f) - f * std::exp(-4.5));
    } else {
        double f = (p - 3000) / 200;
        v = 2100 * b - e + 100 * f * f * b;
    }
    return c * (2200 * b - e) + v;
}

double yawOf(Look look, double t) {
    switch (look) {
        case Look::idle:
        case Look::reasoning:
        case Look::reasoningTwins:
            return 2 * pi * t / 6500;
        case Look::working:
        case Look::workingGyro:
            return 2 * pi * t / 3000;
        case Look::compacting:
        case Look::compactingSqueeze:
        case Look::compactingFuse:
            return 2 * pi * t / 10000;
        case Look::retrying:
            return rewind(2 * t, 2 * pi / 9000);
        case Look::retryingSurge: {
            // Each 3250 ms makes one full turn, quick at first: halfway through, rest is 0.5 and 1
            // - 0.125 = 0.875 of it is done.
            double x = t / 3250, k = std::floor(x);
            double rest = 1 - (x - k);
            return 2 * pi * (k + 1 - rest * rest * rest);
        }
        case Look::usingScroll:
            return 0.4;
        case Look::usingSnap:
            return 2 * pi * (std::min(std::fmod(t, 2600), 2100.0) + 2100 * std::floor(t / 2600)) / 13000;
        default:
            return 2 * pi * t / 13000;
    }
}

double blinkAt(double t) {
    double p = std::fmod(t, 2600);
    if (p < 120) return 1.2 * (1 - (1 - std::cos(pi * p / 120)) / 2);
    if (p < 180) return 0;
    if (p < 430) return 1.2 * (1 - std::cos(pi * (p - 180) / 250)) / 2;
    return 1.2;
}

double zoomAt(double t) {
    double p = std::fmod(t, 2600) / 2600;
    if (p < 0.25) return (1 - std::cos(4 * pi * p)) / 2;
    if (p < 0.5) return 1;
    if (p < 0.75) return 1 - (1 - std::cos(4 * pi * (p - 0.5))) / 2;
    return 0;
}

Tap tapAt(double t) {
    double x = t / 1400, k = std::floor(x), phi = x - k;
    // The cursor travels in the first 490 ms and then waits; it ends on scatter(k + 58), where the
    // next period begins.
    double m = phi < 0.35 ? (1 - std::cos(pi * phi / 0.35)) / 2 : 1;
    Vec3 from = scatter(k + 57), to = scatter(k + 58);
    Tap tap;
    tap.cursor = normalised(
        {from.x + (to.x - from.x) * m, from.y + (to.y - from.y) * m, from.z + (to.z - from.z) * m});
    tap.press = phi < 0.5 ? from : to;
    // The press falls at half the period. Before that the latest one is the previous period's,
    // already 700 ms old at phi = 0.
    tap.age = phi < 0.5 ? (phi + 0.5) * 1400 : (phi - 0.5) * 1400;
    return tap;
}

Tap aimAt(double t, double angle) {
    double phi = std::fmod(t, 1800) / 1800;
    double m;
    if (phi < 0.3) {
        m = (1 - std::cos(pi * phi / 0.3)) / 2;
    } else if (phi < 0.6) {
        m = 1;
    } else if (phi < 0.85) {
        m = 1 - (1 - std::cos(4 * pi * (phi - 0.6))) / 2;
    } else {
        m = 0;
    }
    double dx = std::cos(angle), dy = std::sin(angle);
    Tap tap;
    tap.cursor = onFront(-0.3 + 0.3 * m * dx, 0.5 + 0.3 * m * dy);
    tap.press = onFront(-0.3 + 0.3 * dx, 0.5 + 0.3 * dy);
    // The press falls at 0.45, inside the hold from 0.3 to 0.6, so the pointer is still when it
    // clicks.
    tap.age = phi < 0.45 ? (phi + 0.55) * 1800 : (phi - 0.45) * 1800;
    return tap;
}

Typing typeAt(double t) {
    const auto& script = typingScript();
    double x = std::fmod(t, script.paragraph);
    Typing typing;
    int n = 0;
    while (n < static_cast<int>(script.keys.size()) && script.keys[n].at <= x) ++n;
    typing.n = std::max(n, 1);
    typing.since = x - script.keys[typing.n - 1].at;
    if (typing.n < static_cast<int>(script.keys.size())) {
        const Key& next = script.keys[typing.n];
        // The caret sits in the cell of the key to come, so after a line's last key it is already
        // at the start of the next line.
        typing.caret = {next.col * 0.09 - 0.5, 0.33 - 0.3 * next.row};
    } else {
        int last = static_cast<int>(script.text.size()) - 1;
        typing.caret = {static_cast<double>(script.text[last].size()) * 0.09 - 0.5, 0.33 - 0.3 * last};
    }
    typing.blink = typing.since < 300 ? 1 : (static_cast<long long>(std::floor(x / 450)) % 2 != 0 ? 0 : 1);
    // Full for 900 ms after the last key, gone by 1200, which leaves 100 ms blank before the cycle
    // restarts at 1300.
    typing.fade = x < script.typed + 900 ? 1 : std::max(0.0, 1 - (x - script.typed - 900) / 300);
    return typing;
}

bool inside(std::span<const Point2> polygon, double x, double y) {
    bool result = false;
    std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point2& a = polygon[i];
        const Point2& b = polygon[j];
        // Both ends are compared the same way, so an outline crossing height y at a vertex counts
        // once, and a level edge is skipped before it could divide by zero.
        if ((y < a.y) != (y < b.y) && x < (y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x) result = !result;
    }
    return result;
}

Mat3 panTurn(double a, double b) {
    // The axis is (-sin a, cos a, 0): with a = 0 a positive b tips the viewer axis toward +x.
    double s = std::sin(a), c = std::cos(a), cb = std::cos(b), sb = std::sin(b), k = 1 - cb;
    return {s * s * k + cb, -s * c * k, c * sb, -s * c * k, c * c * k + cb, s * sb, -c * sb, -s * sb, cb};
}

Mat3 times(const Mat3& m, const Mat3& n) {
    Mat3 out{};
    for (int r = 0; r < 3; ++r) {
        for (int j = 0; j < 3; ++j) {
            out[r * 3 + j] = m[r * 3] * n[j] + m[r * 3 + 1] * n[3 + j] + m[r * 3 + 2] * n[6 + j];
        }
    }
    return out;
}

}  // namespace island::orbs
