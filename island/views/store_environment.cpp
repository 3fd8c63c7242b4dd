#include "island/views/store_environment.h"

#include "island/store/store.h"

namespace island::views {

void putStore(ui::Environment& environment, Store& store) {
    environment.set<Servers>(&store.serversPart());
    environment.set<Index>(&store.indexPart());
    environment.set<Transcripts>(&store.transcriptsPart());
    environment.set<Activity>(&store.activityPart());
    environment.set<PullRequests>(&store.marksPart());
    environment.set<Bots>(&store.botsPart());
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
