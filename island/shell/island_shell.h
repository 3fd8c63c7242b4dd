#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QKeyEvent>
#include <QObject>
#include <QString>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "island/shell/hand_off.h"
#include "island/shell/hot_key.h"
#include "island/shell/island_keys.h"
#include "island/shell/lone_shift.h"
#include "island/shell/modifier_tap.h"
#include "island/shell/notifications.h"
#include "island/shell/panel.h"
#include "island/shell/pinch.h"
#include "island/shell/placement.h"
#include "island/shell/rejoin.h"
#include "island/shell/viewer_swipe.h"
#include "island/support/clock.h"

namespace island {

namespace ui {
struct WheelEvent;
}

class AppSignals;
class Defaults;
class SystemWake;
class X11Desktop;
class X11Keys;

// What the shell asks of the island's controller. Every hook may be empty; the shell then keeps to what
// it can do alone (place, show and hide the panels, keys, hand-off files).
struct ShellHooks {
    std::function<void()> reloadPrefs;
    std::function<void()> followApp;
    std::function<void()> opened;
    std::function<void()> toggleDictation;
    // Targets the session the desktop app shows; the island opens once it has answered.
    std::function<QCoro::Task<>()> adoptAppSelection;
    // Whether dictation runs (starting or recording) and its cancel, which Command-Escape and quitting use.
    std::function<bool()> dictating;
    std::function<void()> cancelDictation;
    std::function<bool()> transcript;
    std::function<void(bool)> setTranscript;
    std::function<void(const FinishedSession&)> finished;
    std::function<bool()> hasPill;
    std::function<bool()> capturing;
    // The shown island's keys: what the key rules read, and each command they answer.
    std::function<KeyContext()> keyContext;
    std::function<void(KeyCommand, int argument)> keyCommand;
    // The "Sent" flash shows: a tap then brings the island's keyboard back instead of dictating.
    std::function<bool()> sent;
    // Fetches the pull-request marks that are due; the shell asks every 30 s while the island is shown.
    std::function<void()> pollMarks;
    // The island has stayed hidden for the settle delay: what it showed may be let go (loaded transcripts).
    std::function<void()> settled;
    // The done pill: whether it is up, opening its newest session in the desktop app, dismissing it.
    std::function<bool()> donePillUp;
    std::function<void()> openLastDone;
    std::function<void()> dismissDone;
    // Starts a screen capture (the capture key's action).
    std::function<void()> capture;
    // The island panel can be seen (it is mapped and not covered whole), it lost the keyboard, and the shown
    // panel has it again (a menu over it closed, the user came back to it).
    std::function<void(bool)> onScreen;
    std::function<void()> resignedKey;
    std::function<void()> becameKey;
    // Shift alone became held, or no longer is (the drawing on the screen arms with it).
    std::function<void(bool alone)> shiftAlone;
    // The island panel is about to map where it was placed: what it will cover still shows on the screen.
    std::function<void()> showing;
    // The island panel's root view (the card); an empty panel without it.
    std::function<ui::View()> islandView;
    // The pills panel's root view; an empty panel without it.
    std::function<ui::View()> pillsView;
};

// The island on a Linux desktop: the island and pills panels, where they sit, how they come and go, the
// desktop app's signals and hand-off files, the hot keys, the lone-modifier tap and the pinch.
class IslandShell : public QObject {
    Q_OBJECT
  public:
    // `executable`: the program's path as read at start-up, kept for a relaunch after an update (the
    // running file's own link reads "(deleted)" once the file is replaced).
    IslandShell(Defaults& defaults, QString handOffRoot, QString executable, Clock& clock = systemClock());
    ~IslandShell() override;

    void setHooks(ShellHooks hooks) { hooks_ = std::move(hooks); }
    // Starts the new program; by default detached, after which this one quits. Answers whether it started.
    void setRelaunch(std::function<bool(const QString& executable)> relaunch) {
        relaunch_ = std::move(relaunch);
    }
    // Hands a key to the application the user was in before the island took the keyboard; answers whether
    // it went. By default through X11 to the window that was active when the island showed.
    void setForward(std::function<bool(const QKeyEvent&)> forward) { forward_ = std::move(forward); }
    // Builds the panels, the keys and the listeners; the island stays hidden.
    void start();

    void show();
    void hide();
    void place();
    void pressed();
    // The set of pills changed: the hidden island's pills panel comes or goes.
    void pillChanged();
    // Gives the island panel the keyboard, in front (the Composer asks when the island must type).
    void takeKeys();
    // Whether the desktop app is the application the user works in (announcements stay silent then).
    bool vornInFront() const;
    void registerCapture();
    // A capture started or ended: Escape belongs to the done pill only outside captures, and an update put
    // off during the capture happens after it.
    void captureChanged(bool capturing);
    // The island panel's window level, as a raise order among the island's own windows.
    void setIslandLevel(int level);
    // A capture's picture of the screen must not show the panels: they leave the screen (answers whether
    // any was up), the island comes back above the overlay while its level says so, and the pills come
    // back once the overlay has gone.
    bool hidePanelsForCapture();
    void panelsAboveCapture();
    void panelsAfterCapture();
    void sessionsDone();
    void updateIfReplaced();
    void handle(AppSignal signal);

    bool shown() const { return shown_; }
    // Whether Shift alone is held now.
    bool shiftAlone() const { return loneShift_ && loneShift_->alone(); }
    Panel* islandPanel() const { return island_.get(); }
    Panel* pillsPanel() const { return pills_.get(); }
    HotKey* captureKey() const { return captureKey_.get(); }
    HotKey* closeKey() const { return closeKey_.get(); }
    HotKey* openKey() const { return openKey_.get(); }
    HotKey* dismissKey() const { return dismissKey_.get(); }
    bool listeningToApp() const;
    bool hearsTaps() const;

    static constexpr Duration settleDelay{150};
    static constexpr Duration pillsHideDelay{350};
    static constexpr Duration doubleTapWindow{400};
    static constexpr Duration marksPollInterval{30'000};

  signals:
    void shownChanged(bool shown);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool keyPressed(const QKeyEvent& event);
    bool scrolled(const ui::WheelEvent& event);
    bool forwardToFrontWindow(const QKeyEvent& event);
    void pollMarksLater();
    bool lost(Panel* panel) const;
    void open();
    void settle();
    void showPills();
    std::optional<QDateTime> binaryDate() const;
    std::vector<std::uint32_t> tapKeycodes();

    Defaults& defaults_;
    HandOffFolder handOff_;
    QString executable_;
    Clock& clock_;
    ShellHooks hooks_;
    std::function<bool(const QString&)> relaunch_;
    std::function<bool(const QKeyEvent&)> forward_;
    std::unique_ptr<Panel> island_;
    std::unique_ptr<Panel> pills_;
    std::unique_ptr<X11Keys> keys_;
    std::unique_ptr<X11Desktop> desktop_;
    std::unique_ptr<PanelsRejoin> rejoin_;
    std::unique_ptr<SystemWake> wake_;
    // The window the user worked in when the island showed: forwarded keys go there.
    std::optional<std::uint32_t> frontWindow_;
    ViewerSwipe swipe_;
    Timer marksPoll_;
    // The marks poll keeps a 30 s beat from start-up that a hidden island skips, so short shows still poll.
    WallTime marksOrigin_{};
    std::unique_ptr<ModifierTap> tap_;
    std::unique_ptr<LoneShift> loneShift_;
    std::unique_ptr<AppSignals> signals_;
    std::unique_ptr<HotKey> closeKey_;
    std::unique_ptr<HotKey> openKey_;
    std::unique_ptr<HotKey> dismissKey_;
    std::unique_ptr<HotKey> captureKey_;
    PinchTracker pinch_;
    bool shown_ = false;
    bool askingApp_ = false;
    bool dictateOnOpen_ = false;
    bool takingHandOff_ = false;
    bool handOffAgain_ = false;
    std::optional<WallTime> lastTap_;
    Timer settling_;
    Timer pillsHiding_;
    std::optional<QDateTime> startedOn_;
    bool updatePending_ = false;
    bool restarting_ = false;
    int islandLevel_ = 25;
};

}  // namespace island
