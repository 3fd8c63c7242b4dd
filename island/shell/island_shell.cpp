#include "island/shell/island_shell.h"

#include <X11/keysym.h>

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QThreadPool>
#include <QWindow>
#include <algorithm>
#include <set>

#include "island/connection/background.h"
#include "island/platform/defaults.h"
#include "island/shell/app_signals.h"
#include "island/shell/capture_hand_off.h"
#include "island/shell/key_codes.h"
#include "island/shell/system_wake.h"
#include "island/shell/x11_desktop.h"
#include "island/shell/x11_keys.h"
#include "island/support/spawn.h"
#include "island/ui/scroll.h"

namespace island {

namespace {

// Escape and Return with the Command mask, as the desktop app names keys.
constexpr HotKeySpec commandEscape{53, hotKeyMods::command};
constexpr HotKeySpec commandReturn{36, hotKeyMods::command};
constexpr HotKeySpec escape{53, 0};

std::vector<ScreenArea> screenAreas(int& primary) {
    std::vector<ScreenArea> areas;
    primary = -1;
    const auto screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        // Qt scales a screen's size by its pixel ratio and keeps its origin where the display has it.
        QRect frame = screens[i]->geometry();
        QRect device(frame.topLeft(), frame.size() * screens[i]->devicePixelRatio());
        areas.push_back({frame, screens[i]->availableGeometry(), 0, device});
        if (screens[i] == QGuiApplication::primaryScreen()) primary = i;
    }
    return areas;
}

}  // namespace

IslandShell::IslandShell(Defaults& defaults, QString handOffRoot, QString executable, Clock& clock)
    : defaults_(defaults),
      handOff_(std::move(handOffRoot)),
      executable_(std::move(executable)),
      clock_(clock) {
    startedOn_ = binaryDate();
    relaunch_ = [](const QString& path) {
        // The new program inherits this environment and runs on its own, outside this process.
        if (!QProcess::startDetached(path, QCoreApplication::arguments().mid(1))) return false;
        QCoreApplication::quit();
        return true;
    };
    forward_ = [this](const QKeyEvent& event) { return forwardToFrontWindow(event); };
}

IslandShell::~IslandShell() = default;

void IslandShell::start() {
    marksOrigin_ = clock_.now();
    auto empty = [] { return ui::View(); };
    island_ = std::make_unique<Panel>(Panel::Focus::takes, hooks_.islandView ? hooks_.islandView : empty);
    pills_ = std::make_unique<Panel>(Panel::Focus::never, hooks_.pillsView ? hooks_.pillsView : empty);
    island_->widget()->installEventFilter(this);
    // The island's shortcuts see every key before its focused text field; scrolls and the window's own
    // events are read on its window, before any view.
    island_->host().setKeyMonitor([this](const QKeyEvent& event) { return keyPressed(event); });
    island_->host().setWheelMonitor([this](const ui::WheelEvent& event) { return scrolled(event); });
    island_->widget()->winId();
    island_->widget()->windowHandle()->installEventFilter(this);

    desktop_ = std::make_unique<X11Desktop>();
    auto panel = [this](PanelsRejoin::Which which) {
        return which == PanelsRejoin::Which::island ? island_.get() : pills_.get();
    };
    rejoin_ = std::make_unique<PanelsRejoin>(
        clock_, [this, panel](PanelsRejoin::Which which) { return lost(panel(which)); },
        [this, panel](PanelsRejoin::Which which) {
            desktop_->joinAllDesktops(std::uint32_t(panel(which)->widget()->winId()));
        });
    // A desktop switch, the computer waking from sleep or its screens from the screen saver.
    rejoin_->follow(desktop_->onDesktopChanged);
    rejoin_->follow(desktop_->onScreensWake);
    wake_ = std::make_unique<SystemWake>(QDBusConnection::systemBus());
    rejoin_->follow(wake_->onWake);

    // Screens that come, go or change their usable area move the panels with them.
    auto follow = [this](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { place(); });
        connect(screen, &QScreen::geometryChanged, this, [this] { place(); });
    };
    for (auto* screen : QGuiApplication::screens()) follow(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, follow](QScreen* screen) {
        follow(screen);
        place();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { place(); }, Qt::QueuedConnection);
    });
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { place(); });

    // Global keys need X11; an island drawn off screen (tests) leaves the user's keyboard alone.
    keys_ =
        std::make_unique<X11Keys>(qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr);
    keys_->onHotKey = [this](std::uint32_t keysym, std::uint16_t modifiers) {
        for (HotKey* key : {closeKey_.get(), openKey_.get(), dismissKey_.get(), captureKey_.get()}) {
            if (key && key->matches(keysym, modifiers)) {
                key->fire();
                return;
            }
        }
    };
    tap_ = std::make_unique<ModifierTap>(
        [this](std::uint32_t keycode) {
            auto codes = tapKeycodes();
            return std::find(codes.begin(), codes.end(), keycode) != codes.end();
        },
        [this] { pressed(); });
    std::set<std::uint32_t> shifts, others;
    for (std::uint32_t keysym : {XK_Shift_L, XK_Shift_R}) {
        for (auto code : keys_->keycodesOf(keysym)) shifts.insert(code);
    }
    for (std::uint32_t keysym :
         {XK_Control_L, XK_Control_R, XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R, XK_Super_L, XK_Super_R}) {
        for (auto code : keys_->keycodesOf(keysym)) others.insert(code);
    }
    loneShift_ = std::make_unique<LoneShift>([shifts, others](std::uint32_t keycode) {
        if (shifts.count(keycode)) return LoneShift::Key::shift;
        return others.count(keycode) ? LoneShift::Key::other : LoneShift::Key::none;
    });
    keys_->onRawKey = [this](std::uint32_t keycode, std::uint32_t time, bool down) {
        if (down) {
            tap_->keyPressed(keycode, time);
        } else {
            tap_->keyReleased(keycode, time);
        }
        if (loneShift_->key(keycode, down) && hooks_.shiftAlone) hooks_.shiftAlone(loneShift_->alone());
    };
    keys_->onRawButton = [this] { tap_->buttonPressed(); };

    closeKey_ = std::make_unique<HotKey>(*keys_, commandEscape, [this] {
        if (hooks_.dictating && hooks_.dictating()) {
            if (hooks_.cancelDictation) hooks_.cancelDictation();
        } else {
            hide();
        }
    });
    // Opening the finished session and dismissing the done pill belong to the done pill's owner.
    openKey_ = std::make_unique<HotKey>(*keys_, commandReturn, [this] {
        if (hooks_.donePillUp && hooks_.donePillUp() && hooks_.openLastDone) hooks_.openLastDone();
    });
    dismissKey_ = std::make_unique<HotKey>(*keys_, escape, [this] {
        if (hooks_.donePillUp && hooks_.donePillUp() && hooks_.dismissDone) hooks_.dismissDone();
    });
    registerCapture();

    // The app writes the settings file and signals `prefs` at once; the file is read back on a worker and
    // applied only after that signal was handled, so what it changed is taken up once it is applied.
    connect(&defaults_, &Defaults::changed, this, [this](const QStringList& changed) {
        static const char* const reread[] = {keys::placement, keys::mode, keys::transcript, keys::captureKey};
        if (std::any_of(std::begin(reread), std::end(reread),
                        [&](const char* key) { return changed.contains(QLatin1String(key)); })) {
            handle(AppSignal::prefs);
        }
    });
    signals_ = std::make_unique<AppSignals>([this](AppSignal signal) { handle(signal); });
    QThreadPool::globalInstance()->start(
        [handOff = handOff_, pid = QCoreApplication::applicationPid()] { handOff.prepare(pid); });
}

bool IslandShell::listeningToApp() const {
    return signals_ && signals_->listening();
}

bool IslandShell::hearsTaps() const {
    return keys_ && keys_->hearsRawKeys();
}

std::vector<std::uint32_t> IslandShell::tapKeycodes() {
    std::vector<std::uint32_t> codes;
    for (auto keysym : tapKeysyms(tapModifierNamed(defaults_.string(keys::key)))) {
        for (auto code : keys_->keycodesOf(keysym)) codes.push_back(code);
    }
    return codes;
}

void IslandShell::handle(AppSignal signal) {
    dispatch(signal, AppSignalActions{
                         .reloadPrefs = hooks_.reloadPrefs,
                         .registerCapture = [this] { registerCapture(); },
                         .place = [this] { place(); },
                         .show = [this] { show(); },
                         .sessionsDone = [this] { sessionsDone(); },
                         .updateIfReplaced = [this] { updateIfReplaced(); },
                         .followApp = hooks_.followApp,
                         .pressed = [this] { pressed(); },
                     });
}

void IslandShell::place() {
    if (!island_ || !desktop_) return;
    int primary = -1;
    auto screens = screenAreas(primary);
    // Qt knows a screen's usable area only from the window manager's _NET_WORKAREA, which tiling ones
    // such as i3 do not publish.
    takeDockStruts(screens, desktop_->dockStruts());
    // The monitor of the window the user types in; the island's own (it may have the keyboard) says nothing.
    WorkSpot spot;
    if (auto active = desktop_->activeWindow(); active && !isOwnWindow(*active)) {
        spot.activeWindowCentre = desktop_->windowCentre(*active);
    }
    spot.pointer = desktop_->pointer();
    auto chosen = placement(defaults_.string(keys::placement).value_or("notch").toStdString());
    auto where = placePanels(screens, mainScreen(screens, spot, primary), chosen.value_or(Placement::notch));
    if (!where) return;
    island_->setFrame(where->frame);
    pills_->setFrame(where->frame);
}

void IslandShell::show() {
    if (!island_) return;
    if (shown_) {
        // Only brought back to this desktop: the keyboard stays with whatever window the user moved to.
        rejoin_->start(PanelsRejoin::Which::island);
        return;
    }
    if (hooks_.opened) hooks_.opened();
    settling_.cancel();
    place();
    // The window the user works in keeps the keys the island hands on. While the island settles it is
    // still the active window itself; the one before it stays.
    if (auto front = desktop_->activeWindow();
        front && desktop_->windowProcess(*front) != std::uint32_t(QCoreApplication::applicationPid())) {
        frontWindow_ = front;
    }
    if (hooks_.showing && !island_->isVisible()) hooks_.showing();
    island_->showFront();
    rejoin_->start(PanelsRejoin::Which::island);
    shown_ = true;
    emit shownChanged(true);
    closeKey_->setHeld(true);
    openKey_->setHeld(false);
    dismissKey_->setHeld(false);
    pollMarksLater();
}

void IslandShell::pollMarksLater() {
    // Only while shown: a hidden island keeps no timer. The next beat is where a timer running since
    // start-up would fire, not 30 s after this show.
    const auto elapsed =
        std::max(std::chrono::duration_cast<Duration>(clock_.now() - marksOrigin_), Duration(0));
    const Duration wait = marksPollInterval - elapsed % marksPollInterval;
    marksPoll_ = clock_.after(wait, [this] {
        if (!shown_) return;
        if (hooks_.pollMarks) hooks_.pollMarks();
        pollMarksLater();
    });
}

void IslandShell::pillChanged() {
    if (shown_) return;
    if (hooks_.hasPill && hooks_.hasPill()) place();
    showPills();
}

void IslandShell::takeKeys() {
    if (island_) island_->showFront();
}

bool IslandShell::lost(Panel* panel) const {
    return panel && panel->isVisible() &&
           !desktop_->onCurrentDesktop(std::uint32_t(panel->widget()->winId()));
}

void IslandShell::hide() {
    if (!island_) return;
    shown_ = false;
    marksPoll_.cancel();
    emit shownChanged(false);
    closeKey_->setHeld(false);
    showPills();
    settle();
}

void IslandShell::settle() {
    // The panel stays up a moment, so a hide followed at once by a show never blinks.
    settling_ = clock_.after(settleDelay, [this] {
        if (shown_ || !island_) return;
        island_->hide();
        if (hooks_.settled) hooks_.settled();
        if (updatePending_) updateIfReplaced();
    });
}

void IslandShell::showPills() {
    if (!pills_) return;
    // The done pill's keys are the island's while it is up; Escape goes back to its owner during a capture.
    bool doneUp = hooks_.donePillUp && hooks_.donePillUp();
    openKey_->setHeld(doneUp);
    dismissKey_->setHeld(doneUp && !(hooks_.capturing && hooks_.capturing()));
    bool hasPill = hooks_.hasPill && hooks_.hasPill();
    if (hasPill) {
        pillsHiding_.cancel();
        pills_->showFront();
        rejoin_->start(PanelsRejoin::Which::pills);
        // The island stays above the pills.
        if (island_->isVisible()) island_->widget()->raise();
        return;
    }
    if (!pills_->isVisible()) return;
    pillsHiding_ = clock_.after(pillsHideDelay, [this] {
        if (!(hooks_.hasPill && hooks_.hasPill())) pills_->hide();
    });
}

void IslandShell::pressed() {
    if (shown_) {
        // Just after a send the tap gives the keyboard back to the island.
        if (hooks_.sent && hooks_.sent()) {
            if (hooks_.opened) hooks_.opened();
            takeKeys();
            return;
        }
        // Left behind on another desktop, the island only comes back.
        if (lost(island_.get())) {
            rejoin_->start(PanelsRejoin::Which::island);
            return;
        }
        if (hooks_.toggleDictation) hooks_.toggleDictation();
        return;
    }
    // A tap while the island opens asks for dictation as soon as it is open; a second one takes that back.
    if (askingApp_) {
        dictateOnOpen_ = !dictateOnOpen_;
        return;
    }
    if (defaults_.string(keys::tap) == QLatin1String("double")) {
        auto now = clock_.now();
        if (!lastTap_ || now - *lastTap_ > doubleTapWindow) {
            lastTap_ = now;
            return;
        }
    }
    lastTap_.reset();
    open();
}

void IslandShell::open() {
    if (!hooks_.adoptAppSelection) {
        show();
        return;
    }
    askingApp_ = true;
    // The island opens on the session the desktop app shows.
    // The program's last moments resume what is still waiting after the shell is gone.
    spawn([this, alive = QPointer(this)]() -> QCoro::Task<> {
        co_await hooks_.adoptAppSelection();
        if (!alive) co_return;
        askingApp_ = false;
        show();
        if (std::exchange(dictateOnOpen_, false) && hooks_.toggleDictation) hooks_.toggleDictation();
    });
}

void IslandShell::registerCapture() {
    if (!keys_) return;
    // The old key and its action go together; only the new one is ever grabbed.
    captureKey_.reset();
    auto spec = captureKeyFrom(defaults_.string(keys::captureKey));
    if (!spec) {
        defaults_.setBoolean(keys::captureTaken, false);
        return;
    }
    captureKey_ = std::make_unique<HotKey>(*keys_, *spec, [this] {
        if (hooks_.capture) hooks_.capture();
    });
    captureKey_->setHeld(true);
    defaults_.setBoolean(keys::captureTaken, !captureKey_->registered());
}

void IslandShell::captureChanged(bool capturing) {
    if (dismissKey_) dismissKey_->setHeld(!capturing && hooks_.donePillUp && hooks_.donePillUp());
    if (!capturing && updatePending_) updateIfReplaced();
}

void IslandShell::setIslandLevel(int level) {
    islandLevel_ = level;
    // Above an overlay means raised after it; the normal level needs no move.
    if (island_ && island_->isVisible() && level > CaptureHandOff::normalLevel) island_->widget()->raise();
}

bool IslandShell::hidePanelsForCapture() {
    bool any = false;
    for (Panel* panel : {island_.get(), pills_.get()}) {
        if (!panel || !panel->isVisible()) continue;
        any = true;
        // Only unmapped: the keyboard goes to the overlay, and what the shell knows of the panels stays.
        panel->widget()->hide();
    }
    return any;
}

void IslandShell::panelsAboveCapture() {
    if (!island_ || !shown_ || islandLevel_ <= CaptureHandOff::normalLevel) return;
    island_->widget()->show();
    island_->widget()->raise();
}

void IslandShell::panelsAfterCapture() {
    if (shown_ && island_ && !island_->isVisible()) island_->showFront();
    if (!shown_) showPills();
}

void IslandShell::sessionsDone() {
    // One pass at a time: a signal during a pass asks for one more pass after it.
    if (takingHandOff_) {
        handOffAgain_ = true;
        return;
    }
    takingHandOff_ = true;
    HandOffFolder handOff = handOff_;
    spawn([this, alive = QPointer(this), handOff]() -> QCoro::Task<> {
        Deferred<std::vector<FinishedSession>> taking =
            onWorkerThread([handOff] { return handOff.takeFinished(); });
        auto finished = co_await taking;
        if (!alive) co_return;
        for (const auto& session : finished) {
            if (hooks_.finished) hooks_.finished(session);
        }
        takingHandOff_ = false;
        if (std::exchange(handOffAgain_, false)) sessionsDone();
    });
}

std::optional<QDateTime> IslandShell::binaryDate() const {
    QFileInfo info(executable_);
    if (executable_.isEmpty() || !info.exists()) return std::nullopt;
    return info.lastModified();
}

void IslandShell::updateIfReplaced() {
    if (restarting_) return;
    auto date = binaryDate();
    if (!date || date == startedOn_) return;
    bool capturing = hooks_.capturing && hooks_.capturing();
    if ((island_ && island_->isVisible()) || capturing) {
        updatePending_ = true;
        return;
    }
    updatePending_ = false;
    restarting_ = true;
    if (!relaunch_(executable_)) restarting_ = false;
}

bool IslandShell::vornInFront() const {
    return desktop_ && island::vornInFront(*desktop_);
}

bool IslandShell::forwardToFrontWindow(const QKeyEvent& event) {
    if (!frontWindow_ || !desktop_) return false;
    // Keys are never handed back to the island itself.
    if (desktop_->windowProcess(*frontWindow_) == std::uint32_t(QCoreApplication::applicationPid()))
        return false;
    return desktop_->sendKey(*frontWindow_, event);
}

bool IslandShell::keyPressed(const QKeyEvent& event) {
    bool capturing = hooks_.capturing && hooks_.capturing();
    if (!island_ || !island_->isVisible() || !shown_ || capturing || !hooks_.keyContext) return false;
    KeyContext context = hooks_.keyContext();
    context.editingText = island_->host().keyboard().editing();
    KeyDecision decision = decideKey(keyPressFrom(event), context);
    if (decision.command && hooks_.keyCommand) hooks_.keyCommand(*decision.command, decision.argument);
    switch (decision.outcome) {
        case KeyDecision::Outcome::swallow:
            return true;
        case KeyDecision::Outcome::pass:
            return false;
        case KeyDecision::Outcome::forward:
            return forward_(event);
    }
    return false;
}

bool IslandShell::scrolled(const ui::WheelEvent& event) {
    if (!hooks_.keyContext) return false;
    // Whether a view under the pointer (a scroll view wider inside than out) can take a sideways scroll.
    bool sideways = island_->host().pointer().sidewaysGoesSomewhere(event.location, event);
    auto result = swipe_.scroll(scrollFrom(event.phase, event.pixelDelta, event.angleDelta, event.inverted),
                                hooks_.keyContext().viewing, sideways);
    if (result.step && hooks_.keyCommand) hooks_.keyCommand(KeyCommand::stepViewer, *result.step);
    return result.swallow;
}

bool IslandShell::eventFilter(QObject* watched, QEvent* event) {
    if (island_ && watched == island_->widget()->windowHandle()) {
        if (event->type() == QEvent::Expose && hooks_.onScreen) {
            hooks_.onScreen(island_->widget()->windowHandle()->isExposed());
        }
        if (event->type() == QEvent::FocusOut && hooks_.resignedKey) hooks_.resignedKey();
        if (event->type() == QEvent::FocusIn && shown_ && hooks_.becameKey) hooks_.becameKey();
    }
    if (event->type() == QEvent::NativeGesture && island_ && watched == island_->widget()) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::BeginNativeGesture) {
            pinch_.begin(shown_ && island_->widget()->rect().contains(
                                       island_->widget()->mapFromGlobal(QCursor::pos())));
        } else if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            bool transcript = hooks_.transcript && hooks_.transcript();
            if (auto wanted = pinch_.step(gesture->value(), shown_, transcript);
                wanted && hooks_.setTranscript) {
                hooks_.setTranscript(*wanted);
            }
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace island
