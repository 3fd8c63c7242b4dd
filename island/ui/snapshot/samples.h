#pragma once

// Sample views that exercise the view layer, rendered to images so that a reviewer can look at how stacks,
// text, shapes, symbols and shadows come out.

#include <QImage>
#include <QSizeF>
#include <span>
#include <string_view>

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

}  // namespace island::ui::snapshot
