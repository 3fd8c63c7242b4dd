#pragma once

#include <QImage>
#include <array>

#include "island/orbs/colour_field.h"

namespace island::orbs {

struct OrbFrame;

// The glass's radius at rest, a share of half the orb's size; the voice swells it a little. Outside it the
// lens draws only its halo and shadow, which are not opaque.
constexpr float lensGlassRadius = 0.8f;

// The arguments of the lens orb's colour function "lens", in their order.
struct LensArgs {
    float width = 80, height = 80;  // the orb's size in points
    float t = 0;
    float level = 0, energy = 0, rec = 0, work = 0;
    std::array<Rgba, 4> colors{};
    float spin = 0, curl = 0;
    const QImage* backdrop = nullptr;  // the screen square behind the orb (any format), or none
    float hasBackdrop = 0;             // 1 when `backdrop` holds a picture
    float reach = 1.2f;                // how much wider the captured square is than the orb
};

// The lens's arguments for one frame of the lens orb in the rainbow colours, over `backdrop` (none: the
// smoky glass).
LensArgs lensArgs(const OrbFrame& frame, const QImage* backdrop);

// A clear glass ball over the screen behind it: the picture is magnified in the middle and squeezed and
// split into colours toward the rim; the rim carries a turning rainbow that brightens with the voice, a
// window highlight and a caustic. Without a picture it is a dark, smoky glass with a faint colour liquid.
class Lens {
  public:
    const QImage& draw(const LensArgs& args, float scale);
    const QImage& image() const { return image_; }

  private:
    QImage image_;
    QImage backdrop_;  // the picture in the one format the sampler reads
    PixelRows rows_;
    std::vector<float> sampleX_, sampleY_, split_;  // where each pixel of a row looks into the picture
};

}  // namespace island::orbs
