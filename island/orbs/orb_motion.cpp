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
    Look look = Look::idle;
    double t = 0;  // ms
    double size = 0;
    double yaw = 0;
    Mat3 roll = IDENTITY;
    bool rolls = false;
    double scrollDim = 1;
    double screenRoll = 0;
    double tilt = 0;  // radians
    double cosTilt = 1, sinTilt = 0;
    double breath = 0;
    Vec3 spot;  // searching
    double twist = 0;
    double sweep = 0, pulse = 0;  // compacting
    Vec3 cursor, press;           // pointer
    double pressCurve = 0, rippleStrength = 0, rippleRadius = 0, arrowScale = 1;
    Typing typing;
    double newestGlow = 1;
    double zoom = 0, flash = 0, blink = 1.2, record = 0;
    const std::vector<double>* glow = nullptr;  // the reasoning walks' glow per point
};

// One dot as the base motion places it, which the look's effect then changes: its place in view space
// (x right, y up, z toward the viewer), its depth from back (0) to front (1), radius and alpha.
struct Seen {
    const Vec3& point;  // on the unit sphere, before any motion
    std::size_t index;
    double x, y, z;
    double depth;
    double radius;
    double alpha;
};

// ---- The frame: what a look's motion shares among its dots at one time ----

// The scrolling look rolls the sphere across the screen once every 1.5 s, in the direction it was given or
// in turn along six directions; the finished rolls are folded into `panned` as the clock passes them.
void rollForScroll(Frame& frame, const OrbConfig& config, double theta, OrbEngine::Panned& panned) {
    double u = frame.t / 1500;
    double k = std::floor(u);
    double base = 1 - std::min((u - k) / 0.75, 1.0);
    double psi = 1.1 * (k + 1 - base * base * base);
    frame.scrollDim = 0.55 + 0.45 * base * base;
    frame.rolls = true;
    if (config.direction) {
        frame.roll = panTurn(theta + pi, psi);
    } else {
        auto whole = static_cast<long long>(k);
        if (whole < panned.k) panned = {};
        while (panned.k < whole) {
            panned.m = times(panTurn(PAN[panned.k % 6], 1.1), panned.m);
            panned.k += 1;
        }
        frame.roll = times(panTurn(PAN[whole % 6], psi - 1.1 * k), panned.m);
    }
}

// The gyroscope rocks the screen and the tilt on a 5 s beat.
double gyroTilt(Frame& frame, double tiltDegrees) {
    double w = 2 * pi * frame.t / 5000;
    frame.screenRoll = 12 * degree * std::sin(w);
    return tiltDegrees + 10 * std::cos(w);
}

// The searching lens eases to a new spot every 1.8 s.
Vec3 searchSpot(double t) {
    double k = std::floor(t / 1800), phi = t / 1800 - k;
    double e = phi < 0.4 ? (1 - std::cos(pi * phi / 0.4)) / 2 : 1;
    Vec3 a = scatter(k), b = scatter(k + 1);
    Vec3 s{a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.z + (b.z - a.z) * e};
    double length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    return length == 0 ? s : Vec3{s.x / length, s.y / length, s.z / length};
}

// The compacting sweep crosses the sphere every 2.8 s; its pulse holds, then lets go (fused, or with a
// small rebound).
void compactingSweep(Frame& frame) {
    double w = std::fmod(frame.t, 2800) / 2800;
    frame.sweep = 2.3 * std::min(w / 0.7, 1.0) - 1.15;
    if (w < 0.7) {
        frame.pulse = 1;
        return;
    }
    double q = (w - 0.7) / 0.3;
    if (frame.look == Look::compactingFuse) {
        frame.pulse = (1 - q) * (1 - q) * (1 - q);
    } else if (q < 0.45) {
        frame.pulse = 1 - 1.25 * (1 - std::cos(pi * q / 0.45)) / 2;
    } else if (q < 0.7) {
        frame.pulse = -0.25 * square(1 - 4 * (q - 0.45));
    } else {
        frame.pulse = 0;
    }
}

// The pointer looks: where the cursor is and where it pressed, and the press's dent and ripple.
void pointerTap(Frame& frame, const OrbConfig& config, double theta) {
    Tap tap;
    if (frame.look == Look::usingTap) {
        tap = tapAt(frame.t);
    } else if (config.direction) {
        tap = aimAt(frame.t, theta);
    } else {
        Tap wander = tapAt(frame.t);
        auto around = [](const Vec3& v) {
            double x = 0.35 * v.x - 0.3, y = 0.35 * v.y + 0.5;
            return Vec3{x, y, std::sqrt(std::max(0.0, 1 - x * x - y * y))};
        };
        tap = {around(wander.cursor), around(wander.press), wander.age};
    }
    frame.cursor = tap.cursor;
    frame.press = tap.press;
    double age = tap.age;
    frame.pressCurve = age < 60 ? age / 60 : square(std::max(1 - (age - 60) / 240, 0.0));
    frame.rippleStrength = square(1 - std::min(age / 600, 1.0));
    frame.rippleRadius = 1.3 * (1 - frame.rippleStrength) + 0.15;
    frame.arrowScale = frame.look == Look::using_ ? 1 - 0.15 * frame.pressCurve : 1;
}

// ---- The effects: what a look does to each dot ----

void searchingEffect(const Frame& frame, Seen& d) {
    const Vec3& s = frame.spot;
    double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    double cosine = length == 0 ? 1 : std::min(dot(s, d.x, d.y, d.z) / length, 1.0);
    double angle = std::acos(std::max(cosine, -1.0));
    double w = angle < 0.6 ? square(1 - square(angle / 0.6)) : 0;
    d.alpha *= 0.45 + 0.55 * w;
    if (frame.size <= 24) d.radius *= 1 + 0.5 * w;
    if (w != 0) {
        d.x *= 1 + 0.12 * w;
        d.y *= 1 + 0.12 * w;
        d.x += 0.35 * w * (d.x - s.x);
        d.y += 0.35 * w * (d.y - s.y);
        d.radius *= 1 + 0.9 * w;
        blend(d.alpha, w);
    }
}

// Both squeeze the dots the sweep has passed; the fused one also lights a seam along the sweep.
void compactingEffect(const Frame& frame, Seen& d) {
    double x0 = d.x;
    double m = clamp01((frame.sweep - d.x) / 0.2) * frame.pulse;
    double strength = frame.look == Look::compacting ? 1.5 : 1;
    d.x *= 1 - 0.2 * strength * m;
    d.y *= 1 - 0.2 * strength * m;
    d.radius *= 1 - 0.3 * strength * m;
    if (frame.look == Look::compactingFuse) {
        d.alpha *= 1 - 0.5 * m;
        double e = std::exp(-square((x0 - frame.sweep) / 0.08)) * std::max(frame.pulse, 0.0) *
                   std::min(2 * d.depth, 1.0);
        blend(d.alpha, e);
        d.radius *= 1 + 0.8 * e;
    }
}

// A ring sweeps across every 1.7 s, lighting what it crosses and pressing in what it left.
void workingEffect(const Frame& frame, Seen& d) {
    double u = std::fmod(frame.t, 1700);
    double ring = 1.3 * std::cos(pi * std::min(u / 1200, 1.0));
    double distance = (dot(RING_AXIS, d.x, d.y, d.z) - ring) / 0.2;
    double g = u < 1200 ? std::exp(-distance * distance) : 0;
    double h = distance >= 0 ? std::min(distance, 1.0) : 0;
    double v = u < 1200 ? 1 : 1 - std::min((u - 1200) / 500, 1.0);
    d.radius *= 1 + 0.6 * g;
    blend(d.alpha, g);
    d.x *= 1 - 0.08 * v * h;
    d.y *= 1 - 0.08 * v * h;
    d.radius *= 1 - 0.15 * v * h;
}

// A beam turns about a tipped axis every 2.5 s, with a soft trailing edge.
void lighthouseEffect(const Frame& frame, Seen& d) {
    d.alpha /= 2;
    double h = 0.8660254037844387 * d.x - 0.49999999999999994 * d.y;
    double q = 0.49999999999999994 * d.x + 0.8660254037844387 * d.y;
    double angle = std::atan2(h, d.z * frame.cosTilt - q * frame.sinTilt);
    double beam = 2 * pi * std::fmod(frame.t / 2500, 1.0) - pi;
    double delta = wrapped(angle - beam);
    double k = delta >= 0 ? std::exp(-square(delta / 0.45)) : std::max(1 + delta / (pi / 2), 0.0);
    double front = d.depth >= 0.4 ? 0.25 + 0.75 * std::min((d.depth - 0.4) / 0.3, 1.0) : 0.25;
    double g = k * front;
    blend(d.alpha, g);
    d.radius *= 1 + 0.6 * g;
}

// The walks' glow (walkAndGlow) lights the dots they pass.
void reasoningEffect(const Frame& frame, Seen& d) {
    d.alpha /= 2;
    double g = (*frame.glow)[d.index];
    if (g != 0) {
        d.radius *= 1 + 0.8 * g;
        blend(d.alpha, g);
    }
}

// A comet circles the sphere every 2 s while drifting between the latitudes, fading with the breath.
void waitingEffect(const Frame& frame, Seen& d) {
    const Vec3& p = d.point;
    double rho = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (rho == 0) rho = 1;
    double latitude = std::asin(std::clamp(p.y / rho, -1.0, 1.0));
    double longitude = std::atan2(p.z, p.x);
    double head = 2 * pi * frame.t / 2000 + frame.yaw;
    double kappa = 2 * pi / 13000 + pi / 1000;
    double behind = std::atan2(std::sin(longitude - head), std::cos(longitude - head));
    double headLatitude = 70 * degree * (1 - 2 * std::fmod(frame.t + behind / kappa, 6000) / 6000);
    double sigma = behind > 0 ? 0.12 : 1.0;
    double w = std::pow(std::exp(-square(std::cos(latitude) * behind / sigma)) *
                            std::exp(-square((latitude - headLatitude) / 0.28)),
                        0.6) *
               std::min(3 * frame.breath, 1.0);
    d.alpha /= 2;
    blend(d.alpha, w);
    d.radius *= 1 + 1.1 * w;
}

// A hover swell under the cursor (tap) or the arrow's shape (using), a dent where it presses and a ripple
// running out from it.
void pointerEffect(const Frame& frame, Seen& d) {
    double rho = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (rho == 0) rho = 1;
    double hover = 0;
    if (frame.look == Look::usingTap) {
        d.alpha /= 2;
        double angleA = std::acos(std::clamp(dot(frame.cursor, d.x, d.y, d.z) / rho, -1.0, 1.0));
        hover = angleA < 0.45 ? square(1 - square(angleA / 0.45)) : 0;
    } else {
        d.alpha /= 4;
    }
    double angleB = std::acos(std::clamp(dot(frame.press, d.x, d.y, d.z) / rho, -1.0, 1.0));
    double dent = angleB < 0.5 ? square(1 - square(2 * angleB)) * frame.pressCurve : 0;
    double ripple = std::exp(-square((angleB - frame.rippleRadius) / 0.18)) * frame.rippleStrength;
    d.radius *= (1 + 0.7 * std::max(ripple, hover * (1 - frame.pressCurve))) * (1 - 0.35 * dent);
    d.x *= 1 - 0.14 * dent;
    d.y *= 1 - 0.14 * dent;
    blend(d.alpha, std::max(hover, ripple));
    if (frame.look == Look::using_ &&
        inside(ARROW, (d.x - frame.cursor.x) / frame.arrowScale, (frame.cursor.y - d.y) / frame.arrowScale)) {
        double q = clamp01((d.depth - 0.5) / 0.2);
        blend(d.alpha, q);
        d.radius *= 1 + 0.15 * q;
    }
}

// The typing script's keys light as they are typed, with the caret blinking after them.
void typingEffect(const Frame& frame, Seen& d) {
    const TypingScript& script = typingScript();
    d.alpha /= 4;
    double key = 0;
    const Typing& typed = frame.typing;
    double row = std::floor((0.33 - d.y) / 0.3 + 0.5);
    double col = std::floor((d.x + 0.5) / 0.09);
    if (row >= 0 && row < 3 && col >= 0 &&
        col < static_cast<double>(script.text[static_cast<int>(row)].size())) {
        int rr = static_cast<int>(row), cc = static_cast<int>(col);
        int keyIndex = script.keyOf[rr][cc];
        if (keyIndex < typed.n && script.text[rr][cc] == 'x' && std::abs(0.33 - 0.3 * row - d.y) < 0.085) {
            key = keyIndex == typed.n - 1 ? frame.newestGlow : 0.75;
        }
    }
    if (std::abs(d.y - typed.caret.y) < 0.1) {
        key = std::max(key, std::exp(-square((d.x - typed.caret.x) / 0.04)) * typed.blink);
    }
    blend(d.alpha, key * typed.fade * clamp01((d.depth - 0.5) / 0.2));
}

// The front swells toward the viewer and the rim fades.
void zoomEffect(const Frame& frame, Seen& d) {
    if (frame.zoom <= 0) return;
    double m = std::max(d.z, 0.0) * frame.zoom;
    d.x *= 1 + 0.45 * m;
    d.y *= 1 + 0.45 * m;
    d.radius *= 1 + 0.8 * m;
    d.alpha *= clamp01((1.05 - std::sqrt(d.x * d.x + d.y * d.y)) / 0.1);
}

void scrollEffect(const Frame& frame, Seen& d) {
    d.alpha *= frame.scrollDim;
}

// A flash every 2.6 s, as a camera's.
void snapEffect(const Frame& frame, Seen& d) {
    d.alpha = 0.55 * d.alpha;
    d.radius *= 1 + 0.25 * frame.flash;
    blend(d.alpha, frame.flash);
}

// The eye band closes to a lit line and opens again.
void blinkEffect(const Frame& frame, Seen& d) {
    double b = frame.blink;
    double e = b < 1.2 ? std::exp(-square((std::abs(d.y) - b) / 0.06)) : 0;
    double w1 = clamp01((b - std::abs(d.y)) / 0.08);
    double w0 = clamp01((d.depth - 0.4) / 0.3);
    d.radius *= 1 + 0.4 * e;
    d.alpha = d.alpha * w1 + e * w0 * (1 - d.alpha * w1);
}

// The sphere breathes in and out with the recording's beat.
void recordEffect(const Frame& frame, Seen& d) {
    d.x *= 0.92 + 0.08 * frame.record;
    d.y *= 0.92 + 0.08 * frame.record;
    d.alpha *= 0.3 + 0.7 * frame.record;
}

// The screen roll of the gyroscope.
void gyroEffect(const Frame& frame, Seen& d) {
    if (frame.screenRoll == 0) return;
    double cr = std::cos(frame.screenRoll), sr = std::sin(frame.screenRoll);
    double x2 = d.x * cr - d.y * sr;
    d.y = d.x * sr + d.y * cr;
    d.x = x2;
}

// The effect of each look; none for the looks whose base motion is all they do.
using Effect = void (*)(const Frame&, Seen&);
Effect effectOf(Look look) {
    switch (look) {
        case Look::searching:
            return searchingEffect;
        case Look::compacting:
        case Look::compactingFuse:
            return compactingEffect;
        case Look::working:
            return workingEffect;
        case Look::searchingLighthouse:
            return lighthouseEffect;
        case Look::reasoning:
        case Look::reasoningTwins:
            return reasoningEffect;
        case Look::waiting:
            return waitingEffect;
        case Look::usingTap:
        case Look::using_:
            return pointerEffect;
        case Look::usingType:
            return typingEffect;
        case Look::usingZoom:
            return zoomEffect;
        case Look::usingScroll:
            return scrollEffect;
        case Look::usingSnap:
            return snapEffect;
        case Look::idleBlink:
            return blinkEffect;
        case Look::usingRecord:
            return recordEffect;
        case Look::workingGyro:
            return gyroEffect;
        default:
            return nullptr;
    }
}

// The values every dot of the frame at `t` shares; moves the engine's walks (into `glow`) and rolls on.
Frame frameAt(OrbEngine& engine, std::vector<double>& glow, double t) {
    const OrbConfig& config = engine.config;
    const Look look = config.look;
    Frame frame;
    frame.look = look;
    frame.t = t;
    frame.size = config.size;
    frame.glow = &glow;
    const double theta = config.direction ? angleOf(*config.direction) : 0;

    frame.yaw = yawOf(look, t);
    if (look == Look::usingScroll) rollForScroll(frame, config, theta, engine.panned);
    const double tiltDegrees = look == Look::workingGyro ? gyroTilt(frame, config.tilt) : config.tilt;
    frame.tilt = tiltDegrees * degree;
    frame.cosTilt = std::cos(frame.tilt);
    frame.sinTilt = std::sin(frame.tilt);
    if (engine.reasoning) walkAndGlow(engine, t, frame.yaw, frame.tilt, glow);
    frame.breath = std::sin(pi * std::fmod(t, 6000) / 6000);

    switch (look) {
        case Look::searching:
            frame.spot = searchSpot(t);
            break;
        case Look::workingGyro:
            frame.twist = 0.5 * std::sin(2 * pi * t / 2600);
            break;
        case Look::compactingSqueeze:
            frame.twist = std::sin(2 * pi * t / 2600);
            break;
        case Look::usingTap:
        case Look::using_:
            pointerTap(frame, config, theta);
            break;
        case Look::usingType:
            frame.typing = typeAt(t);
            frame.newestGlow = 0.75 + 0.25 * std::exp(-frame.typing.since / 120);
            break;
        case Look::usingZoom:
            frame.zoom = zoomAt(t);
            break;
        case Look::usingSnap: {
            double p = std::fmod(t, 2600);
            frame.flash = p >= 2100 ? std::exp(-(p - 2100) / 220) : 0;
            break;
        }
        case Look::idleBlink:
            frame.blink = blinkAt(t);
            break;
        case Look::usingRecord:
            frame.record = std::abs(1 - 2 * std::fmod(t, 1200) / 1200);
            break;
        default:
            break;
    }
    if (engine.compacting) compactingSweep(frame);
    return frame;
}

}  // namespace

void OrbEngine::draw(double t, std::vector<Dot>& dots) {
    if (pts.empty()) return;
    const Frame frame = frameAt(*this, glow_, t);
    const Effect effect = effectOf(frame.look);
    const double center = config.size / 2;
    const double reach = 0.8 * center;

    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Vec3& p = pts[i];
        // The base motion: turned about the vertical axis (twisted along it), tipped toward the viewer,
        // rolled.
        double turn = frame.yaw + 1.4 * frame.twist * p.y;
        double x = p.x * std::cos(turn) + p.z * std::sin(turn);
        double zz = p.z * std::cos(turn) - p.x * std::sin(turn);
        double y = p.y * frame.cosTilt - zz * frame.sinTilt;
        double z = p.y * frame.sinTilt + zz * frame.cosTilt;
        if (frame.rolls) {
            const Mat3& m = frame.roll;
            double x2 = m[0] * x + m[1] * y + m[2] * z;
            double y2 = m[3] * x + m[4] * y + m[5] * z;
            double z2 = m[6] * x + m[7] * y + m[8] * z;
            x = x2, y = y2, z = z2;
        }
        // Lit from the front: larger and brighter toward the viewer.
        double depth = (z + 1) / 2;
        Seen seen{p, i, x, y, z, depth, rs * (0.5 + 1.4 * depth), std::max((depth - 0.3) / 0.7, 0.0)};
        if (effect) effect(frame, seen);
        dots.push_back({center + seen.x * reach, center - seen.y * reach, seen.radius, seen.alpha});
    }
}

}  // namespace island::orbs
