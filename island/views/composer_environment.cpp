#include "island/views/composer_environment.h"

#include "island/composer/composer.h"

namespace island::views {

void putComposer(ui::Environment& environment, Composer& composer) {
    environment.set<IslandState>(&composer.islandPart());
    environment.set<Typing>(&composer.typingPart());
    environment.set<Draft>(&composer.draftPart());
    environment.set<Voice>(&composer.voicePart());
    environment.set<Targets>(&composer.targetsPart());
    environment.set<Picks>(&composer.picksPart());
    environment.set<Asks>(&composer.asksPart());
    environment.set<DoneTasks>(&composer.donePart());
    environment.set<Boats>(&composer.boatsPart());
    environment.set<AppLinks>(&composer.linksPart());
}

ui::View withComposer(ui::View view, Composer& composer) {
    return view.transformEnvironment(
        [c = &composer](ui::Environment& environment) { putComposer(environment, *c); });
}

}  // namespace island::views
