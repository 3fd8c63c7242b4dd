/*
 * Publishes a Store to a view tree: the environment gets read-only pointers to its parts, and
 * callbacks through which a view can start the Store's transcript loads.
 */
#include "island/views/store_environment.h"

#include "island/store/store.h"

namespace island::views {

void putStore(ui::Environment& environment, Store& store) {
    environment.set<StoreKey<ServersPart>>(&store.serversPart());
    environment.set<StoreKey<IndexPart>>(&store.indexPart());
    environment.set<StoreKey<TranscriptsPart>>(&store.transcriptsPart());
    environment.set<StoreKey<ActivityPart>>(&store.activityPart());
    environment.set<StoreKey<MarksPart>>(&store.marksPart());
    environment.set<StoreKey<BotsPart>>(&store.botsPart());
    // The callbacks below keep this raw pointer, so the Store must outlive the views and running
    // tasks that still hold them.
    Store* s = &store;
    environment.set<TranscriptLoads>({
        .load = [s](SessionKey key) { return s->load(std::move(key)); },
        .retryLoad = [s](SessionKey key) { return s->retryLoad(std::move(key)); },
        .loadOlder = [s](SessionKey key) { return s->loadOlder(std::move(key)); },
    });
}

ui::View withStore(ui::View view, Store& store) {
    return view.transformEnvironment(
        [s = &store](ui::Environment& environment) { putStore(environment, *s); });
}

}  // namespace island::views
