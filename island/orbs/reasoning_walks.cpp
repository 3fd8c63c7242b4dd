// Thought hopping from dot to dot: each walker steps every 220 ms to a neighbour, preferring dots that face
// the viewer, never doubling back within its last eight dots; twins keep apart. The last five dots of a
// walk glow, fading behind the head.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "island/orbs/orb_engine.h"

namespace island::orbs {

namespace {

// Must stay at least noReturn, and at least the five dots that glow, since older dots are
// forgotten.
constexpr std::size_t longestWalk = 16;
constexpr std::size_t noReturn = 8;
// Bounds the work of one frame after a long gap; the steps beyond it are skipped.
constexpr long long mostStepsAFrame = 16;

double distance(const Vec3& a, const Vec3& b) {
    double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Depth of a point after turning by yaw and then tilt, larger toward the viewer. The sines and
// cosines are taken once a frame and serve every point.
struct Depth {
    double cosYaw, sinYaw, cosTilt, sinTilt;
    double operator()(const Vec3& p) const { return (p.z * cosYaw - p.x * sinYaw) * cosTilt + p.y * sinTilt; }
};

// Places the first walker on the dot nearest the viewer. A twin maximises depth plus squared
// distance from it: on a unit sphere, with the first at depth 1, the opposite dot scores -1 + 4 =
// 3. Needs at least one point.
void start(OrbEngine& engine, const Depth& depth) {
    const auto& pts = engine.pts;
    int first = 0;
    for (int i = 1; i < static_cast<int>(pts.size()); ++i) {
        if (depth(pts[i]) > depth(pts[first])) first = i;
    }
    engine.walks[0].push_back(first);
    if (engine.walks.size() < 2) return;
    auto score = [&](int i) { return depth(pts[i]) + std::pow(distance(pts[i], pts[first]), 2); };
    int second = 0;
    for (int i = 1; i < static_cast<int>(pts.size()); ++i) {
        if (score(i) > score(second)) second = i;
    }
    engine.walks[1].push_back(second);
}

// Moves walker w by one dot, to the best scoring neighbour. The walk must not be empty; start()
// sees to that.
void step(OrbEngine& engine, std::size_t w, const Depth& depth) {
    auto& walk = engine.walks[w];
    const auto& pts = engine.pts;
    int last = walk.back();
    const bool twins = engine.walks.size() == 2;
    const std::vector<int>* other = twins ? &engine.walks[1 - w] : nullptr;
    bool hasOther = other && !other->empty();
    // Walker 0 steps first, so walker 1 keeps away from the dot that walker 0 has just reached.
    const Vec3* otherHead = hasOther ? &pts[other->back()] : nullptr;

    std::size_t recent = std::min(noReturn, walk.size());
    const auto& candidates = engine.near[last];
    int best = -1;
    double bestScore = 0;
    for (std::size_t j = 0; j < candidates.size(); ++j) {
        int c = candidates[j];
        // The window includes the present dot, and is shortened for young walks so that it can't
        // begin before the first dot.
        if (std::find(walk.end() - static_cast<long>(recent), walk.end(), c) != walk.end()) continue;
        // Distance counts up to 0.8 only, so twins already that far apart gain nothing by parting
        // further.
        double avoid = otherHead ? 1.2 * std::min(distance(pts[c], *otherHead), 0.8) : 0;
        // The noise depends on hop, candidate and walker alone, so the same frames repeat the same
        // walk.
        double score = avoid +
                       0.35 * noise(static_cast<double>(engine.hops) * 31 + static_cast<double>(j) +
                                    static_cast<double>(w) * 977) +
                       depth(pts[c]);
        // The first allowed candidate is taken whatever its score, as scores can be negative on
        // the far side.
        if (best < 0 || score > bestScore) {
            best = c;
            bestScore = score;
        }
    }
    // With every neighbour recent it takes the first listed; with none it stays where it is.
    if (best < 0) best = candidates.empty() ? last : candidates[0];
    walk.push_back(best);
    if (walk.size() > longestWalk) walk.erase(walk.begin());
}

}  // namespace

void walkAndGlow(OrbEngine& engine, double t, double yaw, double tilt, std::vector<double>& glow) {
    glow.assign(engine.pts.size(), 0);
    if (engine.pts.empty()) return;
    Depth depth{std::cos(yaw), std::sin(yaw), std::cos(tilt), std::sin(tilt)};
    double steps = t / 220;
    auto hop = static_cast<long long>(std::floor(steps));
    double frac = steps - std::floor(steps);

    if (engine.walks[0].empty()) start(engine, depth);
    // At t = 10000 the hop is 45, so a new engine jumps to 29 and takes 16 steps. The maximum also
    // keeps hops from going back if t does.
    engine.hops = std::max(engine.hops, hop - mostStepsAFrame);
    while (engine.hops < hop) {
        for (std::size_t w = 0; w < engine.walks.size(); ++w) step(engine, w, depth);
        // Counted after both walkers have moved, so they share one hop number in the noise.
        engine.hops += 1;
    }

    for (const auto& walk : engine.walks) {
        for (int behind = 4; behind >= 0; --behind) {
            long at = static_cast<long>(walk.size()) - 1 - behind;
            if (at < 0) continue;
            // The head brightens over the first half of the hop, reaching 0.5 at frac 0.25. Behind
            // it the glow falls by a fifth a hop, and a dot ends each hop at the value it starts
            // the next with.
            double v = behind == 0 ? (1 - std::cos(std::numbers::pi * std::min(2 * frac, 1.0))) / 2
                                   : 1 - (behind - 1 + frac) / 5;
            double& g = glow[walk[static_cast<std::size_t>(at)]];
            // Where walks share a dot the brighter glow wins instead of adding up past 1.
            g = std::max(g, v);
        }
    }
}

}  // namespace island::orbs
