/*
 * Draws frames with Prism and checks sampled pixels against one another or against loose bounds,
 * not against stored pictures. The table of states feeds argsFor, whose arguments go to draw at
 * scale 2, and pixelAt reads the resulting 160 x 160 canvas. A Prism redraws its one image in
 * place, so a test that compares two frames from the same Prism must copy the first before it
 * draws the second.
 */
#include "island/orbs/prism.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace island::orbs {
namespace {

// The inputs that tell one state of the orb from another; the name appears in failure messages.
struct State {
    const char* name;
    float level, energy, rec, work;
};
// Tests pick rows by index (0 idle, 1 starting, 2 quiet, 3 loud, 4 transcribing), so the order
// matters.
const State states[] = {
    {"idle", 0, 0, 0, 0},
    {"starting", 0, 0, 1, 0},
    {"recording quiet", 0.1f, 0.1f, 1, 0},
    {"recording loud", 1, 0.9f, 1, 0},
    {"transcribing", 0, 0, 0, 1},
};

// The phase is fixed so that frames differ only by state, frost and rim. Curl and spin follow
// work, so among these states just transcribing gets them, as 1 and 2.
PrismArgs argsFor(const State& s, float frost = 0, float spectral = 1) {
    PrismArgs a;
    a.t = 12.5f;
    a.level = s.level;
    a.energy = s.energy;
    a.rec = s.rec;
    a.work = s.work;
    a.colors = rainbow;
    a.frost = frost;
    a.spectral = spectral;
    a.curl = s.work;
    a.spin = s.work * 2;
    return a;
}

// Distance between the strongest and weakest channel: 0 for a grey, 100 for (200, 150, 100).
int chroma(QColor c) {
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
}
// Sum of the channels, 0 to 765, without weighting them for the eye.
int lightness(QColor c) {
    return c.red() + c.green() + c.blue();
}

// Pixel of the 160 x 160 canvas at u = (x, y), u in -1 ... 1 from the centre.
QColor pixelAt(const QImage& image, float x, float y) {
    // x = 0 gives column 80 and x = 0.84 gives 147. Keep x and y below 1, as 1 would give 160, one
    // past the last pixel.
    return image.pixelColor(static_cast<int>((x + 1) * 80), static_cast<int>((y + 1) * 80));
}

TEST(Prism, EveryStateDrawsAnOpaqueSphereWithAClearOutside) {
    for (const auto& s : states) {
        Prism prism;
        const QImage& image = prism.draw(argsFor(s), 2);
        ASSERT_EQ(image.size(), QSize(160, 160));
        EXPECT_EQ(pixelAt(image, 0, 0).alpha(), 255) << s.name;
        EXPECT_EQ(pixelAt(image, -0.7f, 0).alpha(), 255) << s.name << ": the rim";
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << s.name << ": the corner";
        EXPECT_EQ(image.pixelColor(159, 159).alpha(), 0) << s.name;
        // This falls in row 0, so a halo cut off by the canvas edge would show here.
        EXPECT_EQ(pixelAt(image, 0, -0.995f).alpha(), 0) << s.name << ": the halo ends inside the canvas";
        EXPECT_GT(pixelAt(image, 0.84f, 0).alpha(), 0) << s.name << ": a halo";
    }
}

TEST(Prism, IdleIsCalmAndRecordingIsColourful) {
    Prism prism;
    // Without copy() both names would have to share the image that the second draw overwrites.
    QImage idle = prism.draw(argsFor(states[0]), 2).copy();
    QImage recording = prism.draw(argsFor(states[2]), 2).copy();
    int idleChroma = 0, recordingChroma = 0;  // summed over the middle of the sphere
    for (float y = -0.5f; y <= 0.5f; y += 0.1f) {
        for (float x = -0.5f; x <= 0.5f; x += 0.1f) {
            idleChroma += chroma(pixelAt(idle, x, y));
            recordingChroma += chroma(pixelAt(recording, x, y));
        }
    }
    // Integer form of one and a half times, so a slight gain in colour is not enough.
    EXPECT_GT(recordingChroma, idleChroma * 3 / 2);
}

TEST(Prism, TheVoiceSwellsTheSphereAndItsHalo) {
    Prism prism;
    QImage quiet = prism.draw(argsFor(states[1]), 2).copy();
    QImage loud = prism.draw(argsFor(states[3]), 2).copy();
    // Column 146 lies just outside the quiet sphere, where only its soft edge and halo cover it;
    // the loud sphere has grown over it.
    EXPECT_LT(pixelAt(quiet, 0.83f, 0).alpha(), 200);
    EXPECT_EQ(pixelAt(loud, 0.83f, 0).alpha(), 255);
    // Further out both frames have halo at most, and the margin of 20 asks for a clearly stronger
    // one.
    EXPECT_GT(pixelAt(loud, 0.9f, 0.2f).alpha(), pixelAt(quiet, 0.9f, 0.2f).alpha() + 20);
    EXPECT_GT(lightness(pixelAt(loud, 0, 0.1f)), lightness(pixelAt(quiet, 0, 0.1f)));
}

TEST(Prism, SpectralRimChangesHueAroundAndAWhiteRimDoesNot) {
    Prism prism;
    QImage spectral = prism.draw(argsFor(states[2]), 2).copy();
    QImage white = prism.draw(argsFor(states[2], 0, 0), 2).copy();
    // Just inside the edge on four sides (the sphere's radius is about 0.8 here).
    const float rim = 0.78f;
    QColor sides[] = {pixelAt(spectral, rim, 0), pixelAt(spectral, -rim, 0), pixelAt(spectral, 0, rim),
                      pixelAt(spectral, 0, -rim)};
    // The largest red plus blue difference between two sides; a rim of one hue all round would
    // keep it small.
    int spread = 0;
    for (const QColor& a : sides) {
        for (const QColor& b : sides)
            spread = std::max(spread, std::abs(a.red() - b.red()) + std::abs(a.blue() - b.blue()));
    }
    EXPECT_GT(spread, 80);
    QColor whiteRim = pixelAt(white, -rim, 0);
    EXPECT_GT(lightness(whiteRim), lightness(pixelAt(white, -0.5f, 0)));
    // The weakest channel must be bright too, which a saturated colour would fail.
    EXPECT_GT(std::min({whiteRim.red(), whiteRim.green(), whiteRim.blue()}), 150);
}

TEST(Prism, FrostVeilsTheColours) {
    Prism prism;
    QImage clear = prism.draw(argsFor(states[2]), 2).copy();
    // Full frost mixes in a nearly white veil, which pulls the channels together and raises their
    // sum.
    QImage frosted = prism.draw(argsFor(states[2], 1), 2).copy();
    QColor a = pixelAt(clear, 0.3f, 0.3f), b = pixelAt(frosted, 0.3f, 0.3f);
    EXPECT_LT(chroma(b), chroma(a));
    EXPECT_GT(lightness(b), lightness(a));
}

// Lightness in the direction of the transcribing arc against the mean of the other directions, at a
// distance from the centre.
int arcExcess(const QImage& image, float distance, float arcAngle) {
    int along = 0, others = 0;
    for (int k = 0; k < 8; ++k) {
        float angle = arcAngle + k * std::numbers::pi_v<float> / 4;
        int light = lightness(pixelAt(image, distance * std::cos(angle), distance * std::sin(angle)));
        (k == 0 ? along : others) += light;
    }
    return along - others / 7;
}

TEST(Prism, TheTranscribingArcStaysOnTheRim) {
    Prism prism;
    PrismArgs args = argsFor(states[4]);
    args.curl = 1;
    // The arc points along +x at this spin.
    args.spin = std::numbers::pi_v<float> / 3;
    const QImage& image = prism.draw(args, 2);
    EXPECT_GT(arcExcess(image, 0.76f, 0), 60) << "the arc shows at the rim";
    // Near the centre the arc must have faded out, so the first direction may hardly stand out
    // from the rest.
    for (float distance : {0.1f, 0.2f, 0.3f}) {
        EXPECT_LT(arcExcess(image, distance, 0), 25) << "no wedge toward the centre, at " << distance;
    }
}

TEST(Prism, TheImageIsReusedBetweenFrames) {
    Prism prism;
    // constBits() reads the address without detaching the image, so equal addresses mean the same
    // pixel buffer was redrawn.
    const uchar* first = prism.draw(argsFor(states[0]), 2).constBits();
    PrismArgs next = argsFor(states[2]);
    next.t = 40;
    EXPECT_EQ(prism.draw(next, 2).constBits(), first);
    // A new scale changes the pixel size, 80 points at 1 giving 80 x 80, so the kept image must
    // follow it.
    EXPECT_EQ(prism.draw(next, 1).size(), QSize(80, 80));
}

}  // namespace
}  // namespace island::orbs
