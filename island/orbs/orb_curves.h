#pragma once

// The pure pieces the orb's motion is built from: how far each look has turned, timing curves, a
// pseudo-random scatter of directions, the pointer paths, the typing script, the arrow glyph and the
// rotations of the scroll look. Times are the orb clock's milliseconds.

#include <array>
#include <span>
#include <vector>

#include "island/orbs/orb_types.h"

namespace island::orbs {

struct Vec3 {
    double x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};
using Mat3 = std::array<double, 9>;  // row order
struct Point2 {
    double x = 0, y = 0;
};

inline constexpr double GOLDEN = 2.399963229728653;  // pi (3 - sqrt 5), the golden angle
inline constexpr Mat3 IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr Vec3 RING_AXIS{-0.1503837331804353, 0.8528685319524433, 0.49999999999999994};
// The pointer arrow, in a box one unit high, y down, tip at the origin.
inline constexpr std::array<Point2, 7> ARROW{{{0, 0},
                                              {0, 16.0 / 18},
                                              {4.0 / 18, 12.0 / 18},
                                              {7.0 / 18, 1},
                                              {9.0 / 18, 17.0 / 18},
                                              {6.0 / 18, 11.0 / 18},
                                              {11.0 / 18, 11.0 / 18}}};
extern const std::array<double, 6> PAN;  // the six scroll-roll directions, in turn

// The typing script of the `usingType` look: three lines of placeholder words.
struct Key {
    int row = 0;
    int col = 0;
    double at = 0;  // ms from the start of the script
};
struct TypingScript {
    std::array<std::string_view, 3> text;
    std::vector<Key> keys;                  // every character, line by line
    std::array<std::vector<int>, 3> keyOf;  // position in `keys` of each (row, col)
    double typed = 0;                       // `at` of the last key
    double paragraph = 0;                   // one typing cycle
};
const TypingScript& typingScript();

// A pointer of the `using` looks.
struct Tap {
    Vec3 cursor;     // where the pointer is
    Vec3 press;      // where the latest press happened
    double age = 0;  // ms since that press
};

struct Typing {
    int n = 1;         // keys typed
    double since = 0;  // ms since the latest key
    double blink = 1;  // caret on (1) or off (0)
    Point2 caret;      // view-space position of the caret
    double fade = 1;   // the paragraph's opacity
};

double noise(double v);             // in [0, 1)
Vec3 scatter(double n);             // a direction 15 to 45 degrees off the viewer axis
double yawOf(Look look, double t);  // radians turned about the vertical axis
double rewind(double a, double b);  // forward, stop, spring back, again
double blinkAt(double t);           // half-height of the open eye band, 1.2 fully open
double zoomAt(double t);            // 0 ... 1
Tap tapAt(double t);                // wanders and clicks every 1.4 s
Tap aimAt(double t, double angle);  // strokes in one direction every 1.8 s
Typing typeAt(double t);
bool inside(std::span<const Point2> polygon, double x, double y);  // even-odd
Mat3 panTurn(double a, double b);  // rotation by b about the in-plane axis across direction a
Mat3 times(const Mat3& m, const Mat3& n);

}  // namespace island::orbs
