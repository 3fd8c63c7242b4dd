#pragma once

#include <memory>

#include "island/app/heap_trim.h"
#include "island/app/platform_services.h"
#include "island/capture/screen_capture.h"
#include "island/composer/composer.h"
#include "island/orbs/backdrop.h"
#include "island/platform/motion_preference.h"
#include "island/shell/capture_hand_off.h"
#include "island/shell/island_shell.h"
#include "island/shell/quit_guard.h"
#include "island/store/store.h"

namespace island::app {

// What the island has on the desktop from start-up on, before a server is found.
struct Desktop {
    PlatformServices& platform;
    IslandShell& shell;
    // The lens orb's picture of the screen behind the island.
    orbs::X11ScreenGrabber& lensGrabber;
    QuitGuard& quitting;
};

// What runs once the desktop app's server is found, in the order it is made; it goes in the reverse order, the
// hand-off before the capture it drives, the Composer before the Store it reads.
struct Connected {
    std::unique_ptr<Store> store;
    std::unique_ptr<Composer> composer;
    std::unique_ptr<capture::ScreenCapture> capture;
    std::unique_ptr<CaptureHandOff> captureHandOff;
    std::unique_ptr<HeapTrim> heapTrim;
};

// Makes the Store for the desktop app's server, the Composer over it and the capture, joins them to the shell
// and starts the shell.
std::unique_ptr<Connected> connectLocal(const Desktop& desktop);

// The island's visible windows, in global coordinates: where the lens sees the still taken before it showed.
std::vector<QRect> visibleIslandWindows();

// The desktop's reduce-motion wish reaches both panels' hosts now and on each change; the panels exist only
// once the shell has started.
void followMotion(IslandShell& shell, MotionPreference& motion);
void applyMotion(IslandShell& shell, const MotionPreference& motion);

}  // namespace island::app
