/*
 * Assembles the running island around the local server and passes the reduce-motion setting to the
 * panels. connectLocal makes each object after the ones it refers to, gives the shell its hooks
 * and only then starts it. The caller has to keep the returned Connected alive, since the shell's
 * hooks and the quit guard refer to objects inside it.
 */
#include "island/app/connected.h"

#include <QGuiApplication>
#include <QWindow>

#include "island/app/capture_wiring.h"
#include "island/app/composer_wiring.h"
#include "island/app/shell_wiring.h"
#include "island/app/store_wiring.h"
#include "island/shell/panel.h"

namespace island::app {

std::unique_ptr<Connected> connectLocal(const Desktop& desktop) {
    PlatformServices& platform = desktop.platform;
    IslandShell& shell = desktop.shell;
    auto island = std::make_unique<Connected>();

    const Server local = localServerEntry();
    island->store = makeStore(platform, local);
    // Refers to the heap object, so it stays valid when `island` is returned.
    Store& store = *island->store;
    sayWhenConnected(store, local.id);

    island->composer = makeComposer(platform, store, local.id);
    Composer& composer = *island->composer;
    joinComposerAndShell(composer, shell);
    nameKeysFromSettings(composer, platform.defaults);

    island->capture = makeScreenCapture(platform, shell);
    island->captureHandOff = makeCaptureHandOff(platform, composer, *island->capture, shell);
    // Must precede shellHooks below, which copies composer.capture as it stands then.
    joinCaptureAndComposer(composer, *island->captureHandOff, shell);

    island->heapTrim = std::make_unique<HeapTrim>(platform.clock);
    shell.setHooks(shellHooks({composer, store, *island->captureHandOff, desktop.lensGrabber,
                               desktop.quitting, *island->heapTrim, shell}));
    guardQuitWithDictation(desktop.quitting, composer);
    shell.start();
    return island;
}

std::vector<QRect> visibleIslandWindows() {
    std::vector<QRect> own;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) own.push_back(window->geometry());
    return own;
}

void applyMotion(IslandShell& shell, const MotionPreference& motion) {
    // Before the shell starts there are no panels and this changes nothing, so it has to be called
    // again afterwards.
    for (Panel* panel : {shell.islandPanel(), shell.pillsPanel()})
        if (panel) panel->host().setReduceMotion(motion.reduceMotion());
}

// Only connects; the present setting reaches the panels through a separate applyMotion call.
void followMotion(IslandShell& shell, MotionPreference& motion) {
    QObject::connect(&motion, &MotionPreference::changed, &shell,
                     [&shell, &motion] { applyMotion(shell, motion); });
}

}  // namespace island::app
