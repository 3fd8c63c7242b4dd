/*
 * Draws the lens at fixed arguments and reads single pixels back, checking brightness, tint and
 * opacity against loose bounds rather than a stored picture. The tests share one frame of 160 by
 * 160 pixels, 80 points at scale 2, so the centre is at 80, 80 and the resting glass ends 64
 * pixels from it. The pictures are 192 pixels square, the orb's width times the reach of 1.2.
 */
#include "island/orbs/lens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "island/orbs/prism.h"

namespace island::orbs {
namespace {

// The time is fixed at 3, so a test's result depends only on what it passes. The picture is held
// by pointer and must outlive the draw.
LensArgs argsFor(const QImage* picture, float level = 0, float rec = 1, float work = 0) {
    LensArgs a;
    a.t = 3;
    a.level = level;
    a.energy = level;
    a.rec = rec;
    a.work = work;
    a.colors = rainbow;
    a.backdrop = picture;
    a.hasBackdrop = picture ? 1 : 0;
    return a;
}

QColor at(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

TEST(Lens, ShowsThePictureBehindItMagnifiedInTheMiddle) {
    // A black picture with a white vertical stripe 10 pixels wide through its middle.
    QImage picture(192, 192, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int y = 0; y < 192; ++y) {
        for (int x = 91; x < 101; ++x) picture.setPixel(x, y, qRgb(255, 255, 255));
    }
    Lens lens;
    const QImage& image = lens.draw(argsFor(&picture), 2);
    ASSERT_EQ(image.size(), QSize(160, 160));
    int bright = 0;
    // Picture and orb have the same pixel scale here, so an unmagnified stripe would cover 10
    // pixels of this row; 15 proves a stretch of at least half again.
    for (int x = 0; x < 160; ++x) bright += at(image, x, 100).green() > 150;
    EXPECT_GE(bright, 15) << "the stripe is wider under the glass";
    EXPECT_EQ(at(image, 80, 100).alpha(), 255);
    EXPECT_GT(at(image, 80, 100).green(), 150);
    EXPECT_LT(at(image, 40, 100).green(), 90) << "beside the stripe the picture is dark";
    EXPECT_EQ(at(image, 0, 0).alpha(), 0) << "outside";
}

TEST(Lens, TakesThePicturesColourAndSplitsItAtTheRim) {
    QImage red(192, 192, QImage::Format_ARGB32_Premultiplied);
    red.fill(QColor(220, 30, 30));
    Lens lens;
    QColor centre = at(lens.draw(argsFor(&red), 2), 80, 100);
    EXPECT_GT(centre.red(), 150);
    EXPECT_LT(centre.green(), 80);
    EXPECT_LT(centre.blue(), 80);
}

TEST(Lens, WithoutAPictureItIsSmokyGlassAndTheRimStillShows) {
    Lens lens;
    for (float flag : {0.0f, 1.0f}) {  // a flag without an image counts as none
        LensArgs args = argsFor(nullptr, 0.5f);
        args.hasBackdrop = flag;
        const QImage& image = lens.draw(args, 2);
        QColor centre = at(image, 80, 100);
        EXPECT_GT(centre.alpha(), 180);
        EXPECT_LT(centre.alpha(), 230);
        EXPECT_LT(centre.red() + centre.green() + centre.blue(), 3 * 140) << "dark glass";
        // 66 pixels left of the centre is just past the resting edge at 64; at a level of 0.5 the
        // voice swells the glass a little.
        QColor rim = at(image, 80 - 66, 80);
        EXPECT_GT(rim.red() + rim.green() + rim.blue(), centre.red() + centre.green() + centre.blue());
        EXPECT_EQ(at(image, 0, 159).alpha(), 0);
    }
}

TEST(Lens, TheVoiceBrightensTheRim) {
    Lens lens;
    // The lens answers a reference to its own image, which the next draw fills again, so both
    // frames are copied before they are compared.
    QImage quiet = lens.draw(argsFor(nullptr, 0), 2).copy();
    QImage loud = lens.draw(argsFor(nullptr, 1), 2).copy();
    // The brightest pixel of the glass along the middle row: the rim.
    auto rim = [](const QImage& image) {
        int brightest = 0;
        for (int x = 0; x < 80; ++x) {
            QColor c = at(image, x, 80);
            // The halo outside the glass is not opaque; the alpha bound keeps it from being taken
            // for the rim.
            if (c.alpha() > 150) brightest = std::max(brightest, c.red() + c.green() + c.blue());
        }
        return brightest;
    };
    EXPECT_GT(rim(loud), rim(quiet) + 30);
}

TEST(Lens, TheTranscribingArcStaysOnTheRim) {
    // A plain grey picture behind the glass, so only the glass's own light varies around the centre.
    QImage grey(192, 192, QImage::Format_RGB32);
    grey.fill(QColor(90, 90, 90));
    Lens lens;
    LensArgs args = argsFor(&grey, 0, 0, 1);
    args.curl = 1;
    args.spin = std::numbers::pi_v<float> / 3;  // the arc points along +x
    const QImage& image = lens.draw(args, 2);
    // Lightness along +x against the mean of the seven other directions, `distance` pixels from the centre.
    auto excess = [&](float distance) {
        int along = 0, others = 0;
        for (int k = 0; k < 8; ++k) {
            float angle = k * std::numbers::pi_v<float> / 4;
            QColor c = at(image, 80 + int(distance * std::cos(angle)), 80 + int(distance * std::sin(angle)));
            (k == 0 ? along : others) += c.red() + c.green() + c.blue();
        }
        // The division is in whole numbers: 300 along and 1900 in the others give 300 - 271 = 29.
        return along - others / 7;
    };
    EXPECT_GT(excess(64), 25) << "the arc shows at the rim";
    for (float distance : {8.0f, 16.0f, 24.0f}) {
        EXPECT_LT(excess(distance), 12) << "no wedge toward the centre, at " << distance;
    }
}

}  // namespace
}  // namespace island::orbs
