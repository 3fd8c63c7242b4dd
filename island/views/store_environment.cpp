#include "island/views/store_environment.h"

#include "island/store/store.h"

namespace island::views {

void putStore(ui::Environment& environment, const Store& store) {
    environment.set<Servers>(&store.serversPart());
    environment.set<Index>(&store.indexPart());
    environment.set<Transcripts>(&store.transcriptsPart());
    environment.set<Activity>(&store.activityPart());
    environment.set<Marks>(&store.marksPart());
    environment.set<Bots>(&store.botsPart());
}

}  // namespace island::views
