#pragma once

// The Composer's parts in the views' environment: a view reads the one or two parts it shows and observes
// them (`observed<IslandPart>(context)`, parts.h) and acts through them, never through the whole Composer.
// The shell puts them on the trees it hosts with `putComposer`.

#include "island/composer/asks_part.h"
#include "island/composer/boats_part.h"
#include "island/composer/done_part.h"
#include "island/composer/draft_part.h"
#include "island/composer/island_part.h"
#include "island/composer/links_part.h"
#include "island/composer/picks_part.h"
#include "island/composer/targets_part.h"
#include "island/composer/typing_part.h"
#include "island/composer/voice_part.h"
#include "island/ui/environment.h"
#include "island/ui/view.h"

namespace island {
class Composer;
}

namespace island::views {

// One key per part, named by the part itself (`ComposerKey<IslandPart>`); none unless an ancestor sets it.
template <class Part>
struct ComposerKey {
    using Value = Part*;
    static Value defaultValue() { return nullptr; }
};

// Sets every part of `composer` in `environment`.
void putComposer(ui::Environment& environment, Composer& composer);
// `view` with every part of `composer` in its environment.
ui::View withComposer(ui::View view, Composer& composer);

}  // namespace island::views
