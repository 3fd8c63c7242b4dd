// vorn-island: waits for the desktop app's local server, makes the one Store for it, keeps the links up
// and lives on the desktop as two floating panels. It writes no log of its own; it says on standard error
// only why it cannot start, that it waits for the desktop app's server and that it reached it.
#include <QApplication>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "island/app/connected.h"
#include "island/app/platform_services.h"
#include "island/app/store_wiring.h"
#include "island/platform/local_server.h"
#include "island/platform/motion_preference.h"
#include "island/shell/display.h"
#include "island/shell/hand_off.h"
#include "island/shell/instance_lock.h"
#include "island/shell/quit_guard.h"
#include "island/shell/usage.h"
#include "island/shell/x11_display.h"
#include "island/support/deferred.h"
#include "island/support/heap_pages.h"
#include "island/support/leak_check.h"
#include "island/support/modules.h"

namespace {

// The island itself, once the application is made; its objects go before the application does, the shell
// before what runs once the server is found, and that before the platform's services.
int runIsland() {
    // Read now: once an update replaces the file, the running program's own link names a deleted file.
    const QString executable = QCoreApplication::applicationFilePath();

    island::setModuleFolder(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/" VORN_MODULE_FOLDER_FROM_PROGRAM));
    island::app::PlatformServices platform;
    // The network's view loads a plugin of Qt's and its libraries: not before a first card that may be asked
    // for at once, and still soon, since what it reports changes only what the island shows while offline.
    const island::Timer watchNetwork =
        platform.clock.after(std::chrono::seconds(2), [&platform] { platform.reachability.start(); });
    std::unique_ptr<island::app::Connected> connected;
    const island::HandOffFolder handOff(island::HandOffFolder::defaultRoot());
    // The lens orb sees the screen behind it; where the island's own windows are, the still taken before the
    // island shows.
    island::orbs::X11ScreenGrabber lensGrabber(island::app::visibleIslandWindows);
    island::IslandShell shell(platform.defaults, island::HandOffFolder::defaultRoot(), executable,
                              platform.clock);
    // Read off the main thread; motion stays on until the desktop says otherwise.
    island::DesktopMotionPreference motion;
    island::app::followMotion(shell, motion);
    island::QuitGuard quitting(platform.clock, [] { QCoreApplication::quit(); });

    island::LocalServerSearch search(platform.clock, [&] {
        connected = island::app::connectLocal({platform, shell, lensGrabber, quitting});
        island::app::applyMotion(shell, motion);
    });
    search.waiting = island::app::sayWaiting;
    search.start();

    island::onQuitSignals([&] { quitting.requestQuit(); });
    const int status = QApplication::exec();
    // The desktop app must not take a process that has ended for the island.
    QThreadPool::globalInstance()->waitForDone();
    handOff.release(QCoreApplication::applicationPid());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    island::keepQtBusThreadOutOfLeakCheck();
    // Help and the version need no display; Qt's own options are not the island's to take.
    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    if (auto leaving = island::leavingFor(arguments, VORN_VERSION)) {
        std::FILE* stream = leaving->error ? stderr : stdout;
        // A help that could not be written is no success.
        if (std::fputs(leaving->text.constData(), stream) < 0 || std::fflush(stream) != 0) return 1;
        return leaving->status;
    }
    // A first card touches a few MiB of fresh heap: in huge pages that faults once per 2 MiB instead of once
    // per 4 KiB.
    island::growHeapInHugePages(std::size_t{8} << 20);
    island::DisplayEnvironment display{qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                                       qgetenv("QT_QPA_PLATFORM")};
    // Said in one line instead of Qt's platform-plugin abort.
    if (auto missing = island::missingDisplay(display)) {
        std::fprintf(stderr, "%s\n", missing->constData());
        return 1;
    }
    if (auto unreachable = island::unreachableDisplay(display, island::x11DisplayAnswers)) {
        std::fprintf(stderr, "%s\n", unreachable->constData());
        return 1;
    }
    if (auto platform = island::platformToUse(display)) qputenv("QT_QPA_PLATFORM", *platform);
    // One island per user and display: a second one would open with the first on every tap.
    const QByteArray displayName = display.display.isEmpty() ? qgetenv("QT_QPA_PLATFORM") : display.display;
    auto lock = island::InstanceLock::take(island::HandOffFolder::defaultRoot(), displayName);
    if (auto* taken = std::get_if<island::InstanceLock::Taken>(&lock)) {
        std::fprintf(stderr, "%s\n", island::InstanceLock::message(displayName, *taken).constData());
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("vorn-island");
    QApplication::setQuitOnLastWindowClosed(false);
    const int status = runIsland();
    // The island's objects are gone, and the links stopped with them failed the calls that still waited for an
    // answer; what waited on those ends now (finding its owner gone), while the application is there to
    // resume it, rather than staying suspended past the end.
    island::resumeSettled();
    return status;
}
