#pragma once

#include "island/app/heap_trim.h"
#include "island/composer/composer.h"
#include "island/orbs/backdrop.h"
#include "island/shell/capture_hand_off.h"
#include "island/shell/island_shell.h"
#include "island/shell/quit_guard.h"
#include "island/store/store.h"

namespace island::app {

// What the shell reaches the rest of the island through, in the hooks it is given.
struct HookSources {
    Composer& composer;
    Store& store;
    CaptureHandOff& captureHandOff;
    orbs::X11ScreenGrabber& lensGrabber;
    QuitGuard& quitting;
    HeapTrim& heapTrim;
    IslandShell& shell;
};

// Every hook of the shell, each group from the part it reaches.
ShellHooks shellHooks(const HookSources& from);

// The quit waits for a running dictation's cancel, at most the Composer's quit wait.
void guardQuitWithDictation(QuitGuard& quitting, Composer& composer);

}  // namespace island::app
