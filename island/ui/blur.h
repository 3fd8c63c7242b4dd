#pragma once

// The gaussian blur of shadows, as three box passes over an alpha image.

#include <QImage>

namespace island::ui {

// Blurs the alpha of `image` (Format_Alpha8) with a gaussian of `sigma` pixels, in place (three box passes).
// Long runs of equal rows or columns are blurred once, so a large card's shadow costs about what a small
// one's does.
void blurAlpha(QImage& image, double sigma);
// How many pixels away blurAlpha reads from: a pixel of a part of an image blurred alone is exact when the
// part holds everything within this distance of it.
int blurReach(double sigma);

}  // namespace island::ui
