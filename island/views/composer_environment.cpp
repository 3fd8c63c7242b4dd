/*
 * Stores a pointer to each of ten Composer parts in a view environment, under a key typed by the
 * part. The environment owns none of them, so the Composer has to outlive the trees that read from
 * it.
 */
#include "island/views/composer_environment.h"

#include "island/composer/composer.h"

namespace island::views {

void putComposer(ui::Environment& environment, Composer& composer) {
    environment.set<ComposerKey<IslandPart>>(&composer.islandPart());
    environment.set<ComposerKey<TypingPart>>(&composer.typingPart());
    environment.set<ComposerKey<DraftPart>>(&composer.draftPart());
    environment.set<ComposerKey<VoicePart>>(&composer.voicePart());
    environment.set<ComposerKey<TargetsPart>>(&composer.targetsPart());
    environment.set<ComposerKey<PicksPart>>(&composer.picksPart());
    environment.set<ComposerKey<AsksPart>>(&composer.asksPart());
    environment.set<ComposerKey<DonePart>>(&composer.donePart());
    environment.set<ComposerKey<BoatsPart>>(&composer.boatsPart());
    environment.set<ComposerKey<LinksPart>>(&composer.linksPart());
}

ui::View withComposer(ui::View view, Composer& composer) {
    // The lambda can run after this function returns, so it keeps the Composer's address; no part
    // is copied.
    return view.transformEnvironment(
        [c = &composer](ui::Environment& environment) { putComposer(environment, *c); });
}

}  // namespace island::views
