#pragma once

#include <QImage>
#include <array>

#include "island/orbs/colour_field.h"

namespace island::orbs {

struct OrbFrame;

// The arguments of the voice orb's colour function "prism", in their order.
struct PrismArgs {
    float width = 80, height = 80;  // the orb's size in points
    float t = 0;                    // the orb clock's phase
    float level = 0, energy = 0, rec = 0, work = 0;
    std::array<Rgba, 4> colors{};
    float frost = 0;     // 0 clear glass ... 1 frosted
    float spectral = 1;  // 1: a rainbow rim; 0: a white one
    float spin = 0, curl = 0;
};

// The voice orb's four colours.
inline constexpr std::array<Rgba, 4> rainbow{
    {{1.0f, 0.45f, 0.25f, 1}, {1.0f, 0.85f, 0.3f, 1}, {0.3f, 0.85f, 1.0f, 1}, {0.55f, 0.4f, 1.0f, 1}}};

// The prism's arguments for one frame of the voice orb in the rainbow colours.
PrismArgs prismArgs(const OrbFrame& frame, float frost = 0, bool spectral = true);

// A glassy sphere holding a slow liquid of the four colours: the liquid stirs with the clock, swirls as
// it curls, gathers into a spinning ring while transcribing and lights from within with the voice; the
// glass has a highlight, a rim whose rainbow turns with the phase, and a halo that grows with energy.
// Idle, the colours sink toward a calm grey-blue. The image is kept and redrawn in place every frame.
class Prism {
  public:
    // Draws one frame at `scale` pixels a point (an 80 pt orb at 2x is 160 x 160).
    const QImage& draw(const PrismArgs& args, float scale);
    const QImage& image() const { return image_; }

  private:
    QImage image_;
    PixelRows rows_;
};

}  // namespace island::orbs
