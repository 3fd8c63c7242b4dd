#pragma once

// The Store's parts in the views' environment: a view reads the parts it shows and observes them
// (`context.observe(part, &StorePart::changed)`), never the whole Store. The shell puts them on the trees it
// hosts with `putStore`.

#include "island/store/activity_part.h"
#include "island/store/bots_part.h"
#include "island/store/index_part.h"
#include "island/store/marks_part.h"
#include "island/store/servers_part.h"
#include "island/store/transcripts_part.h"
#include "island/ui/environment.h"

namespace island {
class Store;
}

namespace island::views {

// One key per part, read-only; none unless an ancestor sets it.
template <class Part>
struct StoreKey {
    using Value = const Part*;
    static Value defaultValue() { return nullptr; }
};
using Servers = StoreKey<ServersPart>;
using Index = StoreKey<IndexPart>;
using Transcripts = StoreKey<TranscriptsPart>;
using Activity = StoreKey<ActivityPart>;
using Marks = StoreKey<MarksPart>;
using Bots = StoreKey<BotsPart>;

// Sets every part of `store` in `environment`.
void putStore(ui::Environment& environment, const Store& store);

}  // namespace island::views
