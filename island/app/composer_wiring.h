#pragma once

#include <functional>
#include <memory>

#include "island/app/platform_services.h"
#include "island/composer/composer.h"
#include "island/shell/island_shell.h"

namespace island::app {

// The Composer over `store`, for the server `local`; it copies to the system clipboard.
std::unique_ptr<Composer> makeComposer(PlatformServices& platform, Store& store, QUuid local);

// The Composer's calls on the shell (hide, present, place, the keyboard, the pill), and the shell telling it
// when the island shows or hides.
void joinComposerAndShell(Composer& composer, IslandShell& shell);

// The keys the card names follow the settings; the desktop app's changes reach them from the file, on their
// own time.
void nameKeysFromSettings(Composer& composer, Defaults& defaults);

// Whether dictation runs: starting or recording.
std::function<bool()> dictating(Composer& composer);

}  // namespace island::app
