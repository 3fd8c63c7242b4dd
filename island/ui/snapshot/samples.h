#pragma once

// Sample views that exercise the view layer, rendered to images so that a reviewer can look at how stacks,
// text, shapes, symbols and shadows come out.

#include <QImage>
#include <QSizeF>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "island/ui/keyboard.h"
#include "island/ui/view.h"

namespace island::ui::snapshot {

struct Sample {
    std::string_view name;
    std::string_view description;
    QSizeF size;  // in points
    View (*view)();
    // Input the sample's views get before the picture is taken (keys into a focused field), if any.
    void (*prepare)(Keyboard&) = nullptr;
};

std::span<const Sample> samples();
const Sample* findSample(std::string_view name);

// The sample laid out at its size and drawn at `scale` pixels a point.
QImage renderSample(const Sample& sample, double scale);

// A sample that moves: `view` makes it in its first state and sets `change` to what moves it to its second,
// which runs inside the sample's animation. Frames are drawn at `times` (milliseconds after the change).
struct AnimationSample {
    std::string_view name;
    std::string_view description;
    QSizeF size;
    std::span<const int> times;
    View (*view)(std::function<void()>& change);
};

std::span<const AnimationSample> animationSamples();
const AnimationSample* findAnimationSample(std::string_view name);

// The sample's frames at its times, on a virtual clock, each at `scale` pixels a point.
std::vector<QImage> renderTimeline(const AnimationSample& sample, double scale);

}  // namespace island::ui::snapshot
