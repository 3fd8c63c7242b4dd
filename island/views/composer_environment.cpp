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
    environment.set<DonePill>(&composer.donePart());
    environment.set<BoatPills>(&composer.boatsPart());
    environment.set<AppLinks>(&composer.linksPart());
}

}  // namespace island::views
