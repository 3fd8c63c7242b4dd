#pragma once

// The one way a view reads the Composer's and the Store's parts: by the part's own type, from the environment
// that `putComposer`/`withComposer` and `putStore`/`withStore` fill (composer_environment.h,
// store_environment.h). A view showing a part reads it with `observed`, so its body runs again when the part
// changes; a view only acting on a part (a button's action) reads it with `partOf`, so it does not.
//
// A part missing from the environment (a tree no one gave the Composer or the Store) reads as none and is
// observed by nothing; the view then shows nothing of what needs it (an empty view where it needs the part to
// show anything at all). No view asserts it or reaches past it.

#include <type_traits>

#include "island/ui/view.h"
#include "island/views/composer_environment.h"
#include "island/views/store_environment.h"

namespace island::views {

// The environment key that holds `Part`: a Store part is read-only to views.
template <class Part>
using PartKey = std::conditional_t<std::is_base_of_v<StorePart, Part>, StoreKey<Part>, ComposerKey<Part>>;

// `Part` from the environment, unobserved; none when missing.
template <class Part>
typename PartKey<Part>::Value partOf(ui::Context& context) {
    return context.environment<PartKey<Part>>();
}

// `Part` from the environment, observed by the body reading it; none (and nothing observed) when missing.
template <class Part>
typename PartKey<Part>::Value observed(ui::Context& context) {
    const auto part = partOf<Part>(context);
    if (!part) return part;
    if constexpr (std::is_base_of_v<StorePart, Part>)
        context.observe(part, &StorePart::changed);
    else
        context.observe(part, &ComposerPart::changed);
    return part;
}

}  // namespace island::views
