#pragma once

#include "island/composer/composer.h"
#include "island/orbs/backdrop.h"
#include "island/shell/island_shell.h"
#include "island/shell/quit_guard.h"
#include "island/store/store.h"
#include "island/ui/view.h"

namespace island::app {

// The island panel's root view, the card: its views read the Composer's and the Store's parts through the
// environment, and the lens follows the panel's window, made here if the panel has not shown yet.
ui::View islandRootView(Composer& composer, Store& store, QuitGuard& quitting, IslandShell& shell,
                        orbs::X11ScreenGrabber& lensGrabber);

// The pills panel's root view.
ui::View pillsRootView(Composer& composer, Store& store);

}  // namespace island::app
