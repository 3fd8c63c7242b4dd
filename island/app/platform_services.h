#pragma once

#include "island/capture/x11_capture_desktop.h"
#include "island/platform/desktop_app.h"
#include "island/platform/file_defaults.h"
#include "island/platform/keychain.h"
#include "island/platform/module_sounds.h"
#include "island/platform/reachability.h"
#include "island/support/clock.h"

namespace island::app {

// The desktop's services, made once at start-up before any server is found; every part is given its own.
struct PlatformServices {
    Clock& clock = systemClock();
    FileDefaults defaults;
    SecretServiceKeychain keychain{clock};
    NetworkReachability reachability;
    ModuleSounds sounds{clock};
    DesktopEntryLauncher launcher;
    capture::X11CaptureDesktop captureDesktop;
};

}  // namespace island::app
