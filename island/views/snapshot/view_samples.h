#pragma once

// Sample views of the island's card and rows, drawn to images for review and compared against the
// reference images kept beside them (`reference/<name>.png`, scale 2).

#include <span>
#include <string_view>

#include "island/ui/snapshot/samples.h"

namespace island::views::snapshot {

std::span<const ui::snapshot::Sample> viewSamples();
const ui::snapshot::Sample* findViewSample(std::string_view name);

}  // namespace island::views::snapshot
