#pragma once

// The command line both snapshot programs share, over their own catalogue of samples:
//
//   <program>                                   lists the samples
//   <program> <sample> <out.png> [--scale 2]    draws one (an animation: one file per frame, <out>-<ms>ms.png)
//   <program> --redraw <folder>                 draws every still sample at scale 2 into <folder>

#include <span>
#include <string_view>

#include "island/ui/snapshot/samples.h"

namespace island::ui::snapshot {

struct Catalogue {
    std::string_view program;
    std::span<const Sample> samples;
    std::span<const AnimationSample> animations = {};
};

int runSnapshotProgram(int argc, char** argv, const Catalogue& catalogue);

}  // namespace island::ui::snapshot
