// vorn-island: waits for the desktop app's local server, makes the one Store for it, keeps the links up
// and lives on the desktop as two floating panels. It writes no log of its own; it says on standard error
// only why it cannot start, that it waits for the desktop app's server and that it reached it.
#include <QApplication>
#include <QClipboard>
#include <QLoggingCategory>
#include <QScreen>
#include <QThreadPool>
#include <QUuid>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <vector>

#include "island/capture/annotation.h"
#include "island/capture/screen_capture.h"
#include "island/capture/x11_capture_desktop.h"
#include "island/composer/composer.h"
#include "island/orbs/backdrop.h"
#include "island/platform/desktop_app.h"
#include "island/platform/file_defaults.h"
#include "island/platform/keychain.h"
#include "island/platform/local_server.h"
#include "island/platform/motion_preference.h"
#include "island/platform/qt_sounds.h"
#include "island/platform/reachability.h"
#include "island/shell/capture_hand_off.h"
#include "island/shell/capture_key.h"
#include "island/shell/composer_keys.h"
#include "island/shell/display.h"
#include "island/shell/hand_off.h"
#include "island/shell/instance_lock.h"
#include "island/shell/island_shell.h"
#include "island/shell/key_codes.h"
#include "island/shell/panel_shape.h"
#include "island/shell/pinch.h"
#include "island/shell/quit_guard.h"
#include "island/shell/x11_display.h"
#include "island/store/store.h"
#include "island/support/deferred.h"
#include "island/support/leak_check.h"
#include "island/support/spawn.h"
#include "island/views/card/island_view.h"
#include "island/views/composer_environment.h"
#include "island/views/draft/row_views.h"
#include "island/views/key_signs.h"
#include "island/views/pills/pill_shell.h"
#include "island/views/pills/pills_view.h"
#include "island/views/store_environment.h"

namespace {

// The program's own notes at start-up, as "vorn-island" (the one-line errors that end it are printed as
// they are); each subsystem logs under its own category below it ("vorn-island.ui", ".orbs", ".shell").
Q_LOGGING_CATEGORY(islandLog, "vorn-island", QtInfoMsg)

// The local server's address and token as its link reads them before every connect.
std::optional<island::Connection::Address> readLocalServer() {
    auto found = island::localServer();
    if (!found) return std::nullopt;
    return island::Connection::Address{found->url.toStdString(), found->token.toStdString()};
}

// The island itself, once the application is made; its objects go before the application does.
int runIsland() {
    // Read now: once an update replaces the file, the running program's own link names a deleted file.
    const QString executable = QCoreApplication::applicationFilePath();

    auto& clock = island::systemClock();
    island::FileDefaults defaults;
    island::SecretServiceKeychain keychain(clock);
    island::NetworkReachability reachability;
    island::QtSounds sounds;
    island::DesktopEntryLauncher launcher;
    std::unique_ptr<island::Store> store;
    std::unique_ptr<island::Composer> composer;
    island::capture::X11CaptureDesktop captureDesktop;
    std::unique_ptr<island::capture::ScreenCapture> capture;
    std::unique_ptr<island::CaptureHandOff> captureHandOff;
    const island::HandOffFolder handOff(island::HandOffFolder::defaultRoot());
    // The lens orb sees the screen behind it; where the island's own windows are, the still taken before the
    // island shows.
    island::orbs::X11ScreenGrabber lensGrabber([] {
        std::vector<QRect> own;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible()) own.push_back(window->geometry());
        return own;
    });
    island::IslandShell shell(defaults, island::HandOffFolder::defaultRoot(), executable, clock);
    // Read off the main thread; motion stays on until the desktop says otherwise.
    island::DesktopMotionPreference motion;
    // The panels exist only once the shell has started.
    auto followMotion = [&shell, &motion] {
        for (island::Panel* panel : {shell.islandPanel(), shell.pillsPanel()})
            if (panel) panel->host().setReduceMotion(motion.reduceMotion());
    };
    QObject::connect(&motion, &island::MotionPreference::changed, &shell, followMotion);
    island::QuitGuard quitting(clock, [] { QCoreApplication::quit(); });

    island::LocalServerSearch search(clock, [&] {
        island::Server local{QUuid::createUuid(), "This Mac", "", true, std::nullopt};
        store = std::make_unique<island::Store>(
            local, readLocalServer, island::Store::Services{clock, keychain, defaults, reachability});
        // Said once, the first time the local link is up.
        auto saying = std::make_shared<QMetaObject::Connection>();
        *saying = QObject::connect(store.get(), &island::Store::changed, [&store, id = local.id, saying] {
            auto state = store->serverState().find(id);
            if (state == store->serverState().end() ||
                state->second.kind != island::Connection::State::Kind::connected) {
                return;
            }
            QObject::disconnect(*saying);
            if (auto found = island::localServer()) {
                qCInfo(islandLog, "connected to the desktop app's server at %s", qPrintable(found->url));
            } else {
                qCInfo(islandLog, "connected to the desktop app's server");
            }
        });
        auto copy = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
        composer = std::make_unique<island::Composer>(
            island::Composer::Services{*store, defaults, clock, sounds, copy, &launcher}, local.id);
        island::Composer& c = *composer;
        c.hide = [&shell] { shell.hide(); };
        c.present = [&shell] { shell.show(); };
        c.reposition = [&shell] { shell.place(); };
        c.takeKeys = [&shell] { shell.takeKeys(); };
        c.pillChanged = [&shell] { shell.pillChanged(); };
        c.vornInFront = [&shell] { return shell.vornInFront(); };
        QObject::connect(&shell, &island::IslandShell::shownChanged, &c,
                         [&c](bool shown) { c.setShown(shown); });
        auto dictating = [&c] {
            return c.voicePart().dictation() == island::Dictation::starting ||
                   c.voicePart().dictation() == island::Dictation::recording;
        };
        island::ShellHooks hooks;
        // The keys the card names follow the settings.
        const auto nameKeys = [&c, &defaults] {
            std::optional<std::string> captureHint;
            if (auto spec = island::captureKeyFrom(defaults.string(island::keys::captureKey))) {
                if (auto keysym = island::keysymForKeyCode(spec->key))
                    captureHint = island::views::hotKeySign(*keysym, spec->mods).toStdString();
            }
            c.islandPart().setKeySigns(defaults.string(island::keys::key).value_or(QString()).toStdString(),
                                       std::move(captureHint));
        };
        nameKeys();
        // The desktop app's changes reach the settings from the file, on their own time.
        QObject::connect(&defaults, &island::Defaults::changed, &c, nameKeys);
        hooks.reloadPrefs = [&c] { c.islandPart().reloadPrefs(); };
        hooks.opened = [&c] { c.opened(); };
        hooks.adoptAppSelection = [&c] { return c.adoptAppSelection(); };
        hooks.toggleDictation = [&c] { island::spawn([&c] { return c.toggleDictation(); }); };
        hooks.dictating = dictating;
        hooks.cancelDictation = [&c] { island::spawn([&c] { return c.cancelDictation(); }); };
        hooks.transcript = [&c] { return c.islandPart().transcript(); };
        hooks.setTranscript = [&c](bool shown) {
            c.islandPart().setTranscript(shown);
            c.islandPart().pinched();
        };
        hooks.capturing = [&c] { return c.draftPart().capturing(); };
        capture = std::make_unique<island::capture::ScreenCapture>(
            captureDesktop, clock, sounds,
            island::capture::ScreenCapture::Panels{.hide = [&shell] { return shell.hidePanelsForCapture(); },
                                                   .overlayShown = [&shell] { shell.panelsAboveCapture(); },
                                                   .overlayGone = [&shell] { shell.panelsAfterCapture(); }});
        captureHandOff = std::make_unique<island::CaptureHandOff>(
            island::CaptureHandOff::Parts{c.islandPart(), c.draftPart(), c.voicePart()}, *capture,
            island::CaptureHandOff::Shell{
                .show = [&shell] { shell.show(); },
                .hide = [&shell] { shell.hide(); },
                .place = [&shell] { shell.place(); },
                .takeKeys = [&shell] { shell.takeKeys(); },
                .setLevel = [&shell](int level) { shell.setIslandLevel(level); },
                .panelFrame = [&shell] { return QRectF(shell.islandPanel()->frame()); },
                .capturingChanged = [&shell](bool capturing) { shell.captureChanged(capturing); },
                .annotate = [&captureDesktop, &clock](island::ShotRows rows,
                                                      std::function<QCoro::Task<>(island::Shot)> land)
                    -> std::unique_ptr<island::DrawingOverlay> {
                    return island::capture::Annotation::make({std::move(rows), captureDesktop, clock,
                                                              island::capture::ShotFolder(),
                                                              std::move(land)});
                }});
        c.capture = [&captureHandOff] { captureHandOff->capture(); };
        c.recordingChanged = [&captureHandOff, &shell](bool recording) {
            if (recording) {
                captureHandOff->startAnnotation();
                // Shift may be held already as the recording starts.
                captureHandOff->shiftAlone(shell.shiftAlone());
            } else {
                captureHandOff->endAnnotation();
            }
        };
        hooks.capture = c.capture;
        hooks.shiftAlone = [&captureHandOff](bool alone) { captureHandOff->shiftAlone(alone); };
        const island::KeyParts keyParts{c.islandPart(),  c.typingPart(), c.draftPart(), c.voicePart(),
                                        c.targetsPart(), c.picksPart(),  c.asksPart()};
        hooks.keyContext = [keyParts] { return island::keyContextOf(keyParts); };
        hooks.keyCommand = [keyParts](island::KeyCommand command, int argument) {
            island::runKeyCommand(keyParts, command, argument);
        };
        hooks.sent = [&c] { return c.draftPart().sent(); };
        hooks.onScreen = [&c](bool seen) { c.islandPart().setOnScreen(seen); };
        hooks.resignedKey = [&c] { c.islandPart().setKeyed(false); };
        hooks.becameKey = [&c] { c.islandPart().setKeyed(true); };
        hooks.pollMarks = [&store] { island::spawn([&store] { return store->pollMarks(); }); };
        hooks.followApp = [&c] { island::spawn([&c] { return c.followApp(); }); };
        hooks.finished = [&c](const island::FinishedSession& session) {
            std::optional<std::string> note;
            if (session.note) note = session.note->toStdString();
            c.finished(session.key.toStdString(), std::move(note), session.rows);
        };
        hooks.hasPill = [&c] { return c.hasPill(); };
        hooks.donePillUp = [&c] { return c.donePillUp(); };
        hooks.openLastDone = [&c] {
            // The newest finished session stands first.
            if (!c.donePart().done().empty()) c.openDoneInApp(c.donePart().done().front());
        };
        hooks.dismissDone = [&c] { c.setDone({}); };
        hooks.settled = [&c, &store, &lensGrabber] {
            // Only the targeted session's transcript stays loaded while the island is hidden.
            store->dropTranscripts(c.targetsPart().target() ? c.targetsPart().target()->session
                                                            : std::nullopt);
            lensGrabber.dropStill();
        };
        hooks.showing = [&shell, &lensGrabber] {
            const QRect frame = shell.islandPanel()->frame();
            if (QScreen* screen = QGuiApplication::screenAt(frame.center())) {
                const QRect area = screen->geometry();
                lensGrabber.takeStill(*screen, frame.intersected(area).translated(-area.topLeft()));
            }
        };
        hooks.islandView = [&c, &store, &quitting, &shell, &lensGrabber] {
            island::views::IslandViewOptions options{.pinches = island::pinchAvailable(),
                                                     .quit = [&quitting] { quitting.requestQuit(); }};
            // The card reports its outline; the panel takes clicks (and, without a compositor, draws) there.
            // Its views read the Composer's and the Store's parts through the environment; the lens follows
            // the panel's window, made here if the panel has not shown yet.
            QWidget* panel = shell.islandPanel()->widget();
            panel->winId();
            return island::views::withStore(
                       island::views::withComposer(island::views::IslandView(std::move(options)), c), *store)
                .environment<island::views::LensSource>({&lensGrabber, panel->windowHandle()});
        };
        hooks.pillsView = [&c, &store] {
            // The pill reports its outline; the panel takes clicks (and, without a compositor, draws) there.
            return island::views::withStore(island::views::withComposer(island::views::PillsView(), c),
                                            *store);
        };
        shell.setHooks(hooks);
        quitting.dictating = dictating;
        quitting.cancelDictation = [&c] { return c.cancelDictation(island::Composer::quitWait); };
        shell.start();
        followMotion();
    });
    search.waiting = [] {
        qCInfo(islandLog, "waiting for the desktop app's server (serve-port in %s)",
               qPrintable(island::vornHome()));
    };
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
