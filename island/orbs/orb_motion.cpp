// The motion of every look: one base motion (a sphere of dots turning about its vertical axis, tipped
// toward the viewer, lit from the front) and at most one effect of the look's own.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "island/orbs/orb_engine.h"

namespace island::orbs {

namespace {

using std::numbers::pi;
constexpr double degree = pi / 180;

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
// Blends an alpha toward 1 by g.
void blend(double& a, double g) {
    a = a + (1 - a) * g;
}
double square(double v) {
    return v * v;
}
double dot(const Vec3& a, double x, double y, double z) {
    return a.x * x + a.y * y + a.z * z;
}
// An angle wrapped into [-pi, pi).
double wrapped(double angle) {
    return angle - 2 * pi * std::floor((angle + pi) / (2 * pi));
}

// Values every point of one frame shares.
struct Frame {
    double yaw = 0;
    Mat3 roll = IDENTITY;
    bool rolls = false;
    double scrollDim = 1;
    double screenRoll = 0;
    double tilt = 0;  // radians
    double breath = 0;
    Vec3 spot;  // searching
    double twist = 0;
    double sweep = 0, pulse = 0;  // compacting
    Vec3 cursor, press;           // pointer
    double pressCurve = 0, rippleStrength = 0, rippleRadius = 0, arrowScale = 1;
    Typing typing;
    double newestGlow = 1;
    double zoom = 0, flash = 0, blink = 1.2, rec = 0;
};

}  // namespace

void OrbEngine::draw(double t, std::vector<Dot>& dots) {
    if (pts.empty()) return;
    const Look look = config.look;
    Frame fr;
    double theta = config.direction ? angleOf(*config.direction) : 0;

    fr.yaw = yawOf(look, t);

    if (look == Look::usingScroll) {
        double u = t / 1500;
        double k = std::floor(u);
        double base = 1 - std::min((u - k) / 0.75, 1.0);
        double psi = 1.1 * (k + 1 - base * base * base);
        fr.scrollDim = 0.55 + 0.45 * base * base;
        fr.rolls = true;
        if (config.direction) {
            fr.roll = panTurn(theta + pi, psi);
        } else {
            auto whole = static_cast<long long>(k);
            if (whole < panned.k) panned = {};
            while (panned.k < whole) {
                panned.m = times(panTurn(PAN[panned.k % 6], 1.1), panned.m);
                panned.k += 1;
            }
            fr.roll = times(panTurn(PAN[whole % 6], psi - 1.1 * k), panned.m);
        }
    }

    double tiltDegrees = config.tilt;
    if (look == Look::workingGyro) {
        double w = 2 * pi * t / 5000;
        fr.screenRoll = 12 * degree * std::sin(w);
        tiltDegrees += 10 * std::cos(w);
    }
    fr.tilt = tiltDegrees * degree;

    if (reasoning) walkAndGlow(*this, t, fr.yaw, fr.tilt, glow_);

    fr.breath = std::sin(pi * std::fmod(t, 6000) / 6000);

    if (look == Look::searching) {
        double k = std::floor(t / 1800), phi = t / 1800 - k;
        double e = phi < 0.4 ? (1 - std::cos(pi * phi / 0.4)) / 2 : 1;
        Vec3 a = scatter(k), b = scatter(k + 1);
        Vec3 s{a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.z + (b.z - a.z) * e};
        double length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        fr.spot = length == 0 ? s : Vec3{s.x / length, s.y / length, s.z / length};
    }

    if (look == Look::workingGyro) fr.twist = 0.5 * std::sin(2 * pi * t / 2600);
    if (look == Look::compactingSqueeze) fr.twist = std::sin(2 * pi * t / 2600);

    if (compacting) {
        double w = std::fmod(t, 2800) / 2800;
        fr.sweep = 2.3 * std::min(w / 0.7, 1.0) - 1.15;
        if (w < 0.7) {
            fr.pulse = 1;
        } else {
            double q = (w - 0.7) / 0.3;
            if (look == Look::compactingFuse) {
                fr.pulse = (1 - q) * (1 - q) * (1 - q);
            } else if (q < 0.45) {
                fr.pulse = 1 - 1.25 * (1 - std::cos(pi * q / 0.45)) / 2;
            } else if (q < 0.7) {
                fr.pulse = -0.25 * square(1 - 4 * (q - 0.45));
            } else {
                fr.pulse = 0;
            }
        }
    }

    const bool pointer = look == Look::usingTap || look == Look::using_;
    if (pointer) {
        Tap tap;
        if (look == Look::usingTap) {
            tap = tapAt(t);
        } else if (config.direction) {
            tap = aimAt(t, theta);
        } else {
            Tap wander = tapAt(t);
            auto around = [](const Vec3& v) {
                double x = 0.35 * v.x - 0.3, y = 0.35 * v.y + 0.5;
                return Vec3{x, y, std::sqrt(std::max(0.0, 1 - x * x - y * y))};
            };
            tap = {around(wander.cursor), around(wander.press), wander.age};
        }
        fr.cursor = tap.cursor;
        fr.press = tap.press;
        double tau = tap.age;
        fr.pressCurve = tau < 60 ? tau / 60 : square(std::max(1 - (tau - 60) / 240, 0.0));
        fr.rippleStrength = square(1 - std::min(tau / 600, 1.0));
        fr.rippleRadius = 1.3 * (1 - fr.rippleStrength) + 0.15;
        fr.arrowScale = look == Look::using_ ? 1 - 0.15 * fr.pressCurve : 1;
    }

    if (look == Look::usingType) {
        fr.typing = typeAt(t);
        fr.newestGlow = 0.75 + 0.25 * std::exp(-fr.typing.since / 120);
    }
    if (look == Look::usingZoom) fr.zoom = zoomAt(t);
    if (look == Look::usingSnap) {
        double p = std::fmod(t, 2600);
        fr.flash = p >= 2100 ? std::exp(-(p - 2100) / 220) : 0;
    }
    if (look == Look::idleBlink) fr.blink = blinkAt(t);
    if (look == Look::usingRecord) fr.rec = std::abs(1 - 2 * std::fmod(t, 1200) / 1200);

    const double c = config.size / 2;
    const double R = 0.8 * c;
    const double cosT = std::cos(fr.tilt), sinT = std::sin(fr.tilt);
    const TypingScript& script = typingScript();

    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Vec3& p = pts[i];
        double turn = fr.yaw + 1.4 * fr.twist * p.y;
        double X = p.x * std::cos(turn) + p.z * std::sin(turn);
        double zz = p.z * std::cos(turn) - p.x * std::sin(turn);
        double Y = p.y * cosT - zz * sinT;
        double Z = p.y * sinT + zz * cosT;
        if (fr.rolls) {
            const Mat3& m = fr.roll;
            double x2 = m[0] * X + m[1] * Y + m[2] * Z;
            double y2 = m[3] * X + m[4] * Y + m[5] * Z;
            double z2 = m[6] * X + m[7] * Y + m[8] * Z;
            X = x2, Y = y2, Z = z2;
        }
        double f = (Z + 1) / 2;
        double r = rs * (0.5 + 1.4 * f);
        double a = std::max((f - 0.3) / 0.7, 0.0);

        switch (look) {
            case Look::searching: {
                const Vec3& s = fr.spot;
                double length = std::sqrt(X * X + Y * Y + Z * Z);
                double cosine = length == 0 ? 1 : std::min(dot(s, X, Y, Z) / length, 1.0);
                double angle = std::acos(std::max(cosine, -1.0));
                double w = angle < 0.6 ? square(1 - square(angle / 0.6)) : 0;
                a *= 0.45 + 0.55 * w;
                if (config.size <= 24) r *= 1 + 0.5 * w;
                if (w != 0) {
                    X *= 1 + 0.12 * w;
                    Y *= 1 + 0.12 * w;
                    X += 0.35 * w * (X - s.x);
                    Y += 0.35 * w * (Y - s.y);
                    r *= 1 + 0.9 * w;
                    blend(a, w);
                }
                break;
            }
            case Look::compacting:
            case Look::compactingFuse: {
                double x0 = X;
                double m = clamp01((fr.sweep - X) / 0.2) * fr.pulse;
                double K = look == Look::compacting ? 1.5 : 1;
                X *= 1 - 0.2 * K * m;
                Y *= 1 - 0.2 * K * m;
                r *= 1 - 0.3 * K * m;
                if (look == Look::compactingFuse) {
                    a *= 1 - 0.5 * m;
                    double e = std::exp(-square((x0 - fr.sweep) / 0.08)) * std::max(fr.pulse, 0.0) *
                               std::min(2 * f, 1.0);
                    blend(a, e);
                    r *= 1 + 0.8 * e;
                }
                break;
            }
            case Look::working: {
                double u = std::fmod(t, 1700);
                double ring = 1.3 * std::cos(pi * std::min(u / 1200, 1.0));
                double d = (dot(RING_AXIS, X, Y, Z) - ring) / 0.2;
                double g = u < 1200 ? std::exp(-d * d) : 0;
                double h = d >= 0 ? std::min(d, 1.0) : 0;
                double v = u < 1200 ? 1 : 1 - std::min((u - 1200) / 500, 1.0);
                r *= 1 + 0.6 * g;
                blend(a, g);
                X *= 1 - 0.08 * v * h;
                Y *= 1 - 0.08 * v * h;
                r *= 1 - 0.15 * v * h;
                break;
            }
            case Look::searchingLighthouse: {
                a /= 2;
                double h = 0.8660254037844387 * X - 0.49999999999999994 * Y;
                double q = 0.49999999999999994 * X + 0.8660254037844387 * Y;
                double angle = std::atan2(h, Z * cosT - q * sinT);
                double beam = 2 * pi * std::fmod(t / 2500, 1.0) - pi;
                double delta = wrapped(angle - beam);
                double k = delta >= 0 ? std::exp(-square(delta / 0.45)) : std::max(1 + delta / (pi / 2), 0.0);
                double front = f >= 0.4 ? 0.25 + 0.75 * std::min((f - 0.4) / 0.3, 1.0) : 0.25;
                double g = k * front;
                blend(a, g);
                r *= 1 + 0.6 * g;
                break;
            }
            case Look::reasoning:
            case Look::reasoningTwins: {
                a /= 2;
                double g = glow_[i];
                if (g != 0) {
                    r *= 1 + 0.8 * g;
                    blend(a, g);
                }
                break;
            }
            case Look::waiting: {
                double rho = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
                if (rho == 0) rho = 1;
                double latitude = std::asin(std::clamp(p.y / rho, -1.0, 1.0));
                double longitude = std::atan2(p.z, p.x);
                double head = 2 * pi * t / 2000 + fr.yaw;
                double kappa = 2 * pi / 13000 + pi / 1000;
                double d = std::atan2(std::sin(longitude - head), std::cos(longitude - head));
                double headLatitude = 70 * degree * (1 - 2 * std::fmod(t + d / kappa, 6000) / 6000);
                double sigma = d > 0 ? 0.12 : 1.0;
                double w = std::pow(std::exp(-square(std::cos(latitude) * d / sigma)) *
                                        std::exp(-square((latitude - headLatitude) / 0.28)),
                                    0.6) *
                           std::min(3 * fr.breath, 1.0);
                a /= 2;
                blend(a, w);
                r *= 1 + 1.1 * w;
                break;
            }
            case Look::usingTap:
            case Look::using_: {
                double rho = std::sqrt(X * X + Y * Y + Z * Z);
                if (rho == 0) rho = 1;
                double hover = 0;
                if (look == Look::usingTap) {
                    a /= 2;
                    double angleA = std::acos(std::clamp(dot(fr.cursor, X, Y, Z) / rho, -1.0, 1.0));
                    hover = angleA < 0.45 ? square(1 - square(angleA / 0.45)) : 0;
                } else {
                    a /= 4;
                }
                double angleB = std::acos(std::clamp(dot(fr.press, X, Y, Z) / rho, -1.0, 1.0));
                double dent = angleB < 0.5 ? square(1 - square(2 * angleB)) * fr.pressCurve : 0;
                double ripple = std::exp(-square((angleB - fr.rippleRadius) / 0.18)) * fr.rippleStrength;
                r *= (1 + 0.7 * std::max(ripple, hover * (1 - fr.pressCurve))) * (1 - 0.35 * dent);
                X *= 1 - 0.14 * dent;
                Y *= 1 - 0.14 * dent;
                blend(a, std::max(hover, ripple));
                if (look == Look::using_ &&
                    inside(ARROW, (X - fr.cursor.x) / fr.arrowScale, (fr.cursor.y - Y) / fr.arrowScale)) {
                    double q = clamp01((f - 0.5) / 0.2);
                    blend(a, q);
                    r *= 1 + 0.15 * q;
                }
                break;
            }
            case Look::usingType: {
                a /= 4;
                double key = 0;
                const Typing& typing = fr.typing;
                double row = std::floor((0.33 - Y) / 0.3 + 0.5);
                double col = std::floor((X + 0.5) / 0.09);
                if (row >= 0 && row < 3 && col >= 0 &&
                    col < static_cast<double>(script.text[static_cast<int>(row)].size())) {
                    int rr = static_cast<int>(row), cc = static_cast<int>(col);
                    int keyIndex = script.keyOf[rr][cc];
                    if (keyIndex < typing.n && script.text[rr][cc] == 'x' &&
                        std::abs(0.33 - 0.3 * row - Y) < 0.085) {
                        key = keyIndex == typing.n - 1 ? fr.newestGlow : 0.75;
                    }
                }
                if (std::abs(Y - typing.caret.y) < 0.1) {
                    key = std::max(key, std::exp(-square((X - typing.caret.x) / 0.04)) * typing.blink);
                }
                blend(a, key * typing.fade * clamp01((f - 0.5) / 0.2));
                break;
            }
            case Look::usingZoom:
                if (fr.zoom > 0) {
                    double m = std::max(Z, 0.0) * fr.zoom;
                    X *= 1 + 0.45 * m;
                    Y *= 1 + 0.45 * m;
                    r *= 1 + 0.8 * m;
                    a *= clamp01((1.05 - std::sqrt(X * X + Y * Y)) / 0.1);
                }
                break;
            case Look::usingScroll:
                a *= fr.scrollDim;
                break;
            case Look::usingSnap:
                a = 0.55 * a;
                r *= 1 + 0.25 * fr.flash;
                blend(a, fr.flash);
                break;
            case Look::idleBlink: {
                double b = fr.blink;
                double e = b < 1.2 ? std::exp(-square((std::abs(Y) - b) / 0.06)) : 0;
                double w1 = clamp01((b - std::abs(Y)) / 0.08);
                double w0 = clamp01((f - 0.4) / 0.3);
                r *= 1 + 0.4 * e;
                a = a * w1 + e * w0 * (1 - a * w1);
                break;
            }
            case Look::usingRecord:
                X *= 0.92 + 0.08 * fr.rec;
                Y *= 0.92 + 0.08 * fr.rec;
                a *= 0.3 + 0.7 * fr.rec;
                break;
            case Look::workingGyro:
                if (fr.screenRoll != 0) {
                    double cr = std::cos(fr.screenRoll), sr = std::sin(fr.screenRoll);
                    double x2 = X * cr - Y * sr;
                    Y = X * sr + Y * cr;
                    X = x2;
                }
                break;
            default:
                break;
        }
        dots.push_back({c + X * R, c - Y * R, r, a});
    }
}

}  // namespace island::orbs
