#pragma once

#include <QBrush>
#include <QPainterPath>
#include <array>
#include <vector>

#include "island/orbs/orb_curves.h"
#include "island/orbs/orb_types.h"

class QPainter;

namespace island::orbs {

// One dot of a frame, in the canvas's points (origin top left).
struct Dot {
    double x = 0, y = 0, radius = 0, alpha = 0;
};

// Turns one configuration into the dots of an orb: places them on the unit sphere once, keeps the walks
// and rolls that some looks carry from frame to frame, and turns a clock time into a frame.
class OrbEngine {
  public:
    explicit OrbEngine(const OrbConfig& config);

    // Appends one dot per point, in the order of `pts`, for the frame at `t` ms. Moves the walks and rolls
    // on.
    void draw(double t, std::vector<Dot>& dots);
    // Draws the frame at `t` with `foreground`, dots batched by rounded opacity (at most 101 fills).
    void render(double t, QPainter& painter, const QBrush& foreground);

    // Fixed at construction.
    OrbConfig config;
    std::vector<Vec3> pts;
    double rs = 0;                       // base dot radius in points
    bool reasoning = false;              // the walks run
    bool compacting = false;             // the compacting pulse runs
    std::vector<std::vector<int>> near;  // 24 nearest other points of each point (reasoning looks only)

    // Carried from frame to frame.
    std::vector<std::vector<int>> walks;  // one per walker, oldest first, at most 16 long
    long long hops = 0;                   // walk steps taken
    struct Panned {
        long long k = 0;  // scroll rolls folded in
        Mat3 m = IDENTITY;
    } panned;

  private:
    std::vector<Dot> dots_;     // reused between frames
    std::vector<double> glow_;  // this frame's walk glow per point (0: none)
    std::array<QPainterPath, 101> buckets_;
};

// Placement helpers, exposed for tests.
std::vector<Vec3> distribute(Look look, int n);
std::vector<Vec3> arms(int n);
std::vector<int> nearest(const std::vector<Vec3>& points, int i, int k);

// The fill a dot of this alpha joins: its opacity in hundredths, 1 ... 100, or -1 for a dot too faint to
// draw.
int opacityBucket(double alpha);

// How many dots and how big, before placement.
int dotCount(const OrbConfig& config);
double baseRadius(const OrbConfig& config);

// The reasoning walks: steps every walker up to the clock's hop and fills `glow` (one entry a point).
void walkAndGlow(OrbEngine& engine, double t, double yaw, double tilt, std::vector<double>& glow);

}  // namespace island::orbs
