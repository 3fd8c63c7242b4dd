#pragma once

// The Store's parts in the views' environment: a view reads the parts it shows and observes them
// (`observed<IndexPart>(context)`, parts.h), never the whole Store. The shell puts them on the trees it hosts
// with `putStore`.

#include <QCoro/QCoroTask>
#include <functional>

#include "island/store/activity_part.h"
#include "island/store/bots_part.h"
#include "island/store/index_part.h"
#include "island/store/marks_part.h"
#include "island/store/servers_part.h"
#include "island/store/session_marks.h"
#include "island/store/transcripts_part.h"
#include "island/ui/environment.h"
#include "island/ui/view.h"

namespace island {
class Store;
}

namespace island::views {

// One key per part, named by the part itself (`StoreKey<MarksPart>`), read-only; none unless an ancestor
// sets it.
template <class Part>
struct StoreKey {
    using Value = const Part*;
    static Value defaultValue() { return nullptr; }
};

// What a view may ask the Store to do with a transcript: open it, read it again after a failure, read its
// next older page. Each does nothing when no Store was put.
struct TranscriptLoads {
    struct Value {
        std::function<QCoro::Task<>(SessionKey)> load = nothing;
        std::function<QCoro::Task<>(SessionKey)> retryLoad = nothing;
        std::function<QCoro::Task<>(SessionKey)> loadOlder = nothing;
        static QCoro::Task<> nothing(SessionKey) { co_return; }
    };
    static Value defaultValue() { return {}; }
};

// Sets every part of `store` in `environment`, and the transcript loads it runs.
void putStore(ui::Environment& environment, Store& store);
// `view` with every part of `store` in its environment.
ui::View withStore(ui::View view, Store& store);

}  // namespace island::views
