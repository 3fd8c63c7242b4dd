/*
 * Sizes and places the dots of an orb and paints its frames. Construction derives the dot count
 * and radius from the configuration, spreads the points over the unit sphere and, for the
 * reasoning looks, lists each point's neighbours once, so that frames need no search. Rendering
 * asks draw() for the dots at a given time, sorts them into one path per rounded opacity and fills
 * each path in a single call. The dot list and the paths are reused, so they must be emptied
 * before each frame.
 */
#include "island/orbs/orb_engine.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace island::orbs {

namespace {

using std::numbers::pi;

// How many dots an orb gets for each point of its size.
double pointDensity(const OrbConfig& config) {
    switch (config.look) {
        case Look::background:
            return 1;
        case Look::using_:
        case Look::usingType:
            // Up to size 250 these looks get 1000 dots, enough to show a shape even when small:
            // size 16 gives 62.5 per point. Above that the usual 4 per point takes over.
            return std::max(1000 / config.size, 4.0);
        default:
            return 4;
    }
}

}  // namespace

int dotCount(const OrbConfig& config) {
    double n = std::round(config.size * pointDensity(config) * config.density);
    // Sizes are finite and positive in every use; anything else still gets a small, bounded orb.
    if (!std::isfinite(n)) return 8;
    // The range is applied before the cast, since converting a double that does not fit an int is
    // undefined.
    return static_cast<int>(std::clamp(n, 8.0, 1'000'000.0));
}

double baseRadius(const OrbConfig& config) {
    // Sparser looks get larger dots: a density of 1 instead of 4 doubles the radius. The power 0.6
    // makes dots grow more slowly than the orb, with a factor of 1 at size 64.
    return std::sqrt(4 / pointDensity(config)) * 0.72 * std::pow(config.size / 64, 0.6) * config.dotSize;
}

std::vector<Vec3> distribute(Look look, int n) {
    if (look == Look::backgroundSpiral) return arms(n);
    std::vector<Vec3> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Heights are the middles of n equal slices, which have equal area on a sphere. With n = 2
        // they are 0.5 and -0.5, so no point falls on a pole.
        double y = 1 - 2 * (i + 0.5) / n;
        double r = std::sqrt(1 - y * y);
        double theta = i * GOLDEN;
        points.push_back({r * std::cos(theta), y, r * std::sin(theta)});
    }
    return points;
}

std::vector<Vec3> arms(int n) {
    std::vector<Vec3> points;
    // The side of a square holding one point's share of the sphere. It sets the spacing, so the
    // number of points returned only follows n roughly.
    double b = std::sqrt(4 * pi / n);
    double s = 0.6 * b;
    for (int i = 0; i < 8; ++i) {
        // i & -i is the lowest set bit of i. Odd arms get 2 pi and stop first, arms 2 and 6 get 4
        // pi, arm 4 gets 8 pi and arm 0 goes furthest, so arms drop out as the circles narrow
        // toward the poles. For n = 64 the odd arms end near 56 degrees and arm 0 at the cap of
        // 85.
        double d = i == 0 ? 16 * pi : (i & -i) * 2 * pi;
        double reach = std::min(std::acos(std::min(8 * b / d, 1.0)), 1.4835298641951802);
        double longitude = i * 0.125 * 2 * pi;
        double f = std::fmod(i * 0.618, 1.0) * s - reach;
        while (f <= reach) {
            points.push_back(
                {std::cos(longitude - f) * std::cos(f), std::sin(f), std::sin(longitude - f) * std::cos(f)});
            // Latitude and longitude change together along an arm, so a step of f covers sqrt(1 +
            // cos² f) times its length; dividing by that keeps the dots s apart.
            f += s / std::sqrt(std::cos(f) * std::cos(f) + 1);
        }
    }
    return points;
}

std::vector<int> nearest(const std::vector<Vec3>& points, int i, int k) {
    std::vector<int> indices;
    std::vector<double> distances;
    if (points.empty() || k <= 0) return indices;
    const Vec3& p = points[i];
    for (int j = 0; j < static_cast<int>(points.size()); ++j) {
        if (j == i) continue;
        double dx = points[j].x - p.x, dy = points[j].y - p.y, dz = points[j].z - p.z;
        double d = dx * dx + dy * dy + dz * dz;
        bool full = static_cast<int>(indices.size()) == k;
        // Squared distances are enough for ordering. A tie with the last entry of a full list is
        // turned away, which keeps the earlier index.
        if (full && !(d < distances.back())) continue;
        if (full) {
            indices.pop_back();
            distances.pop_back();
        }
        // After every entry at the same distance, so ties keep the earlier index first.
        std::size_t at = distances.size();
        while (at > 0 && d < distances[at - 1]) --at;
        indices.insert(indices.begin() + static_cast<long>(at), j);
        distances.insert(distances.begin() + static_cast<long>(at), d);
    }
    return indices;
}

int opacityBucket(double alpha) {
    double rounded = std::round(alpha * 100);  // halves away from zero
    // Written as a negation so that NaN is also rejected.
    if (!(rounded >= 1)) return -1;
    return rounded > 99 ? 100 : static_cast<int>(rounded);
}

OrbEngine::OrbEngine(const OrbConfig& configuration) : config(configuration) {
    int count = dotCount(config);
    rs = baseRadius(config);
    pts = distribute(config.look, count);
    // A walk needs somewhere to go, so a single point does not count.
    reasoning = (config.look == Look::reasoning || config.look == Look::reasoningTwins) && pts.size() >= 2;
    compacting = config.look == Look::compacting || config.look == Look::compactingFuse;
    if (reasoning) {
        near.reserve(pts.size());
        for (int i = 0; i < static_cast<int>(pts.size()); ++i) near.push_back(nearest(pts, i, 24));
    }
    walks.assign(config.look == Look::reasoningTwins ? 2 : 1, {});
    dots_.reserve(pts.size());
    glow_.assign(pts.size(), 0);
}

void OrbEngine::render(double t, QPainter& painter, const QBrush& foreground) {
    dots_.clear();
    draw(t, dots_);
    for (auto& bucket : buckets_) bucket.clear();
    for (const Dot& dot : dots_) {
        int b = opacityBucket(dot.alpha);
        if (b < 0) continue;
        double r = std::max(dot.radius, 0.45);
        buckets_[b].addEllipse(QPointF(dot.x, dot.y), r, r);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // setOpacity replaces the painter's opacity, so the caller's value is read first and
    // multiplied in: bucket 50 under a caller's 0.5 is filled at 0.25.
    double opacity = painter.opacity();
    for (int b = 0; b <= 100; ++b) {
        if (buckets_[b].isEmpty()) continue;
        // With the default odd-even rule, overlapping dots would cut holes in each other.
        buckets_[b].setFillRule(Qt::WindingFill);
        painter.setOpacity(opacity * b / 100.0);
        painter.fillPath(buckets_[b], foreground);
    }
    painter.restore();
}

}  // namespace island::orbs
