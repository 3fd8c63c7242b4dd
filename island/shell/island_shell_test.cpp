/*
 * Drives a started shell through taps, shows, hides, app signals and Qt events, then checks what
 * comes back through its hooks and panels. Settings live in memory, files in a temporary folder,
 * and a relaunch is only recorded, so no program is started. Two kinds of waiting are kept apart:
 * delays pass when a test advances the manual clock, while coroutines and hand-off work need the
 * event loop pumped or the thread pool waited for. The fixture starts the shell before a test sets
 * its hooks, so hooks must take effect on a running shell. A second fixture adds a focused text
 * field and records commands and forwarded keys, to show who got each key.
 */
#include "island/shell/island_shell.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWheelEvent>
#include <QWindow>

#include "island/platform/defaults.h"
#include "island/support/deferred.h"
#include "island/testing/pump.h"
#include "island/ui/keyboard.h"

namespace island {
namespace {

// The shell's own rules, drawn off screen: no X11, so no keys; the panels still come and go.
class IslandShellTest : public ::testing::Test {
  protected:
    // The program file must exist before the shell is built, since the update tests depend on its
    // modification time having changed since start. Its content doesn't matter, so it stays empty.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        executable = folder.path() + "/vorn-island";
        QFile program(executable);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        makeShell();
    }
    // Also used to replace a running shell: the new one is built while the old one still lives,
    // and the assignment then destroys the old one. Both share the same folder, settings and
    // clock.
    void makeShell() {
        shell = std::make_unique<IslandShell>(defaults, folder.path() + "/cache", executable, clock);
        // Stands in for the default, which would start a detached program and quit this one.
        // Returning true reports a successful start.
        shell->setRelaunch([this](const QString& path) {
            relaunched << path;
            return true;
        });
        shell->start();
    }
    // Makes the program look replaced by its date alone. The 60 s step ahead keeps the new time
    // distinct from the one set at creation, however coarse the file system's times are. The file
    // has to be open for setFileTime to work, and ReadWrite doesn't truncate it.
    void replaceProgram() {
        QFile program(executable);
        ASSERT_TRUE(program.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            program.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }

    QTemporaryDir folder;
    QString executable;
    MemoryDefaults defaults;
    ManualClock clock;
    QStringList relaunched;
    // Declared last so that it is destroyed first: the shell keeps references to the settings and
    // the clock above.
    std::unique_ptr<IslandShell> shell;
};

TEST_F(IslandShellTest, ATapOpensTheIsland) {
    // No hooks are set, so there is no app to ask and the island is open by the time the call
    // returns. The next test covers the wait.
    shell->pressed();
    EXPECT_TRUE(shell->shown());
    EXPECT_TRUE(shell->islandPanel()->isVisible());
}

TEST_F(IslandShellTest, ATapFirstAsksTheAppAndTapsMeanwhileAskForDictation) {
    for (int tapsWhileOpening : {0, 1, 2}) {
        // Each round needs a shell that is still hidden, as the round before left its island open.
        makeShell();
        Deferred<> answered;
        int toggles = 0;
        ShellHooks hooks;
        hooks.adoptAppSelection = [&]() -> QCoro::Task<> { co_await answered; };
        hooks.toggleDictation = [&] { ++toggles; };
        shell->setHooks(hooks);
        shell->pressed();
        // The condition can't come true, so this simply runs the event loop for 20 ms, giving an
        // island that doesn't wait the chance to open.
        pumpUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_FALSE(shell->shown()) << "waits for the app";
        for (int i = 0; i < tapsWhileOpening; ++i) shell->pressed();
        // The hook's coroutine goes on from here; the opening may need turns of the event loop,
        // hence the pump below.
        answered.resolve();
        ASSERT_TRUE(pumpUntil([&] { return shell->shown(); }, std::chrono::seconds(5)));
        // Taps while opening flip a wish for dictation instead of adding up: 0, 1 and 2 taps give
        // 0, 1 and 0 toggles.
        EXPECT_EQ(toggles, tapsWhileOpening % 2) << tapsWhileOpening << " taps while opening";
    }
}

TEST_F(IslandShellTest, DoubleTapModeOpensOnTwoTapsWithinTheWindow) {
    // Changed after start, so the tap mode has to take effect without a new shell.
    defaults.setString(keys::tap, "double");
    shell->pressed();
    // 500 ms is past the 400 ms window, so the second tap opens nothing but counts as the first of
    // a new pair. The third comes 200 ms later and completes it.
    clock.advance(Duration(500));
    shell->pressed();
    EXPECT_FALSE(shell->shown()) << "two taps 0.5 s apart";
    clock.advance(Duration(200));
    shell->pressed();
    EXPECT_TRUE(shell->shown()) << "a third tap 0.2 s after the second";
}

TEST_F(IslandShellTest, AHideSettlesAfterADelayAndAShowInBetweenKeepsThePanel) {
    shell->show();
    shell->hide();
    EXPECT_FALSE(shell->shown());
    clock.advance(Duration(100));
    shell->show();
    // 300 ms after the hide, well past its 150 ms deadline: the panel would be gone if the second
    // show hadn't called the settling off.
    clock.advance(Duration(200));
    EXPECT_TRUE(shell->islandPanel()->isVisible()) << "shown again within the delay";

    shell->hide();
    // The deadline to the millisecond: at 149 ms the panel is still mapped, at 150 ms it is gone.
    // The shown state, in contrast, drops at once on hide.
    clock.advance(IslandShell::settleDelay - Duration(1));
    EXPECT_TRUE(shell->islandPanel()->isVisible());
    clock.advance(Duration(1));
    EXPECT_FALSE(shell->islandPanel()->isVisible());
}

TEST_F(IslandShellTest, AnUpdateWaitsUntilTheIslandHasHidden) {
    shell->handle(AppSignal::update);
    EXPECT_TRUE(relaunched.isEmpty()) << "the program was not replaced";

    replaceProgram();
    shell->show();
    shell->handle(AppSignal::update);
    EXPECT_TRUE(relaunched.isEmpty()) << "shown";
    shell->hide();
    // The put-off update needs no second signal; it goes ahead when the hide settles, not at the
    // hide itself.
    clock.advance(IslandShell::settleDelay);
    EXPECT_EQ(relaunched, QStringList{executable});
    // The file's date still differs from the one at start, so only the memory of a relaunch under
    // way holds this one back.
    shell->handle(AppSignal::update);
    EXPECT_EQ(relaunched.size(), 1) << "one relaunch at a time";
}

TEST_F(IslandShellTest, AFailedRelaunchLetsTheNextUpdateTryAgain) {
    int tries = 0;
    shell->setRelaunch([&](const QString&) {
        ++tries;
        return false;
    });
    replaceProgram();
    shell->handle(AppSignal::update);
    // The island is hidden and the program replaced, so both signals get as far as the relaunch.
    // The first failure must clear the mark of a restart under way, or the second signal would be
    // ignored.
    shell->handle(AppSignal::update);
    EXPECT_EQ(tries, 2);
}

TEST_F(IslandShellTest, TheDoneSignalHandsFinishedSessionsOver) {
    std::vector<FinishedSession> finished;
    ShellHooks hooks;
    hooks.finished = [&](const FinishedSession& session) { finished.push_back(session); };
    shell->setHooks(hooks);
    // The folder is made off the main thread at start.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(QFile::exists(folder.path() + "/cache/events-pid"));
    // The file's name without its suffix becomes the session's key, and its content the note.
    QFile note(folder.path() + "/cache/done/S1.note");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("All done");
    note.close();
    shell->handle(AppSignal::done);
    shell->handle(AppSignal::done);  // a second signal while the first pass runs
    ASSERT_TRUE(pumpUntil([&] { return !finished.empty(); }));
    // Leaves time for a pass asked for by the second signal, so a note handed over twice would
    // show up in the count.
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].key, "S1");
    EXPECT_EQ(finished[0].note, "All done");
}

// The order is the point: the pass has started, the worker has finished, but its result hasn't
// been delivered when the shell is destroyed. Running what settled then resumes work whose shell
// is gone, which must not reach the hook.
TEST_F(IslandShellTest, AHandOffTakenAfterTheShellWentCallsNothing) {
    std::vector<FinishedSession> finished;
    ShellHooks hooks;
    hooks.finished = [&](const FinishedSession& session) { finished.push_back(session); };
    shell->setHooks(hooks);
    QThreadPool::globalInstance()->waitForDone();
    QFile note(folder.path() + "/cache/done/S1.note");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    shell->handle(AppSignal::done);
    QCoreApplication::processEvents();  // the pass starts and waits for the folder's worker
    QThreadPool::globalInstance()->waitForDone();
    // As at the program's end: the shell goes (a quit signal), then what settled meanwhile is run.
    shell.reset();
    resumeSettled();
    EXPECT_TRUE(finished.empty());
}

// The shell's side of the island's keys: the rules themselves are island_keys_test's.
class ShellKeysTest : public IslandShellTest {
  protected:
    // The hooks are copied into the shell, so later changes to the hooks member don't reach it.
    // The lambdas read context, capturing and forwardWorks through this at each call, so a test
    // can change those at any time.
    void SetUp() override {
        IslandShellTest::SetUp();
        shell->islandPanel()->host().keyboard().focus(field);
        hooks.keyContext = [this] { return context; };
        hooks.keyCommand = [this](KeyCommand command, int argument) {
            commands.push_back({command, argument});
        };
        hooks.capturing = [this] { return capturing; };
        shell->setHooks(hooks);
        shell->setForward([this](const QKeyEvent& event) {
            // Recorded before the answer is given, so the list holds refused attempts too.
            forwarded.push_back(event.key());
            return forwardWorks;
        });
    }
    // Counts what reaches the island's views.
    // The island's focused text field: it takes every key the island lets through.
    struct Field : ui::Focusable {
        int keys = 0;
        bool editing = true;
        bool keyPress(const QKeyEvent&) override {
            ++keys;
            return true;
        }
        void inputMethod(const QInputMethodEvent&) override {}
        QVariant inputMethodQuery(Qt::InputMethodQuery) const override { return {}; }
        bool editable() const override { return editing; }
        void focusChanged(bool) override {}
        void caretChanged() override {}
    };
    // Delivers a key press to the island's window; answers whether the island kept it from its views.
    bool type(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        // The field counts each key it gets and sendEvent returns only after delivery, so an
        // unchanged count means the key was stopped on its way.
        int before = field->keys;
        QCoreApplication::sendEvent(shell->islandPanel()->widget()->windowHandle(), &event);
        return field->keys == before;
    }
    // Scrolls over the island's views; answers whether the island took the scroll (no view here takes one).
    bool scroll(QPoint delta, Qt::ScrollPhase phase) {
        // The second delta is the angle, in eighths of a degree: 20 pixels go with 160. The phase
        // marks where a gesture begins and continues.
        QWheelEvent event({10, 10}, {10, 10}, delta, delta * 8, Qt::NoButton, Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(shell->islandPanel()->widget(), &event);
        return event.isAccepted();
    }

    std::shared_ptr<Field> field = std::make_shared<Field>();
    ShellHooks hooks;
    KeyContext context;
    bool capturing = false;
    bool forwardWorks = true;
    std::vector<std::pair<KeyCommand, int>> commands;
    std::vector<int> forwarded;
};

TEST_F(ShellKeysTest, KeysActOnlyWhileTheIslandIsShownAndNoCaptureRuns) {
    EXPECT_FALSE(type(Qt::Key_Escape)) << "hidden";
    shell->show();
    capturing = true;
    // The key still reaches the field in both refused cases; it is passed on, not swallowed.
    EXPECT_FALSE(type(Qt::Key_Escape)) << "capturing";
    EXPECT_TRUE(commands.empty());
    capturing = false;
    EXPECT_TRUE(type(Qt::Key_Escape));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].first, KeyCommand::escape);
}

TEST_F(ShellKeysTest, ShortcutsLeaveTheIslandOnlyWhenTheyMayAndCan) {
    shell->show();
    EXPECT_FALSE(type(Qt::Key_C, Qt::ControlModifier)) << "Ctrl-C copies in the field";
    EXPECT_TRUE(type(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier));
    // A single C: the plain Ctrl-C before it was never offered to the other application.
    EXPECT_EQ(forwarded, std::vector<int>{Qt::Key_C});
    forwardWorks = false;
    EXPECT_FALSE(type(Qt::Key_Q, Qt::ControlModifier)) << "nowhere to go: the field has it";
    // Q was offered and refused, and only then left to the field, so a failed forward doesn't lose
    // the key.
    EXPECT_EQ(forwarded, (std::vector<int>{Qt::Key_C, Qt::Key_Q}));
    EXPECT_TRUE(commands.empty());
}

TEST_F(ShellKeysTest, ADigitTypedIntoAFocusedFieldIsTheFieldsOnAQuestion) {
    shell->show();
    context = {.askShown = true, .questionAsked = true};
    EXPECT_FALSE(type(Qt::Key_3)) << "the answer field has it";
    EXPECT_TRUE(commands.empty());
    field->editing = false;  // selectable text, no field being edited
    EXPECT_TRUE(type(Qt::Key_3));
    ASSERT_EQ(commands.size(), 1u);
    // Options count from zero, so digit 3 picks argument 2.
    EXPECT_EQ(commands[0], std::make_pair(KeyCommand::pickOption, 2));
}

TEST_F(ShellKeysTest, ASidewaysSwipeInTheViewerStepsOnce) {
    shell->show();
    context.viewing = true;
    EXPECT_TRUE(scroll({0, 0}, Qt::ScrollBegin));
    EXPECT_TRUE(scroll({20, 0}, Qt::ScrollUpdate));
    EXPECT_TRUE(scroll({20, 0}, Qt::ScrollUpdate));
    EXPECT_TRUE(scroll({20, 0}, Qt::ScrollUpdate));
    // Three updates of 20 pixels make 60 in one gesture and give one step. The scrolls before and
    // after the step are still taken, so they don't reach the views.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], std::make_pair(KeyCommand::stepViewer, 1));

    context.viewing = false;
    EXPECT_TRUE(scroll({20, 0}, Qt::ScrollUpdate)) << "nothing scrolls sideways here";
    EXPECT_FALSE(scroll({0, 20}, Qt::ScrollUpdate));
}

TEST_F(IslandShellTest, MarksArePolledEveryThirtySecondsOnlyWhileShown) {
    int polls = 0;
    ShellHooks hooks;
    hooks.pollMarks = [&] { ++polls; };
    shell->setHooks(hooks);
    // Ends at 90 s, right on a beat. The show that follows must not poll for it; the next beat is
    // at 120 s, one full interval later.
    clock.advance(IslandShell::marksPollInterval * 3);
    EXPECT_EQ(polls, 0) << "hidden";
    shell->show();
    clock.advance(IslandShell::marksPollInterval - Duration(1));
    EXPECT_EQ(polls, 0);
    clock.advance(Duration(1));
    EXPECT_EQ(polls, 1);
    // Crosses two beats in one advance and gets two polls, so the timer arms itself again after
    // each.
    clock.advance(IslandShell::marksPollInterval * 2);
    EXPECT_EQ(polls, 3);
    shell->hide();
    clock.advance(IslandShell::marksPollInterval * 3);
    EXPECT_EQ(polls, 3);
    // Covers the settle timer as well, which ran out long before these 90 s ended.
    EXPECT_EQ(clock.pendingTimers(), 0) << "a hidden island keeps no timer";
}

// A timer started afresh at each show would never fire here, since 18 s is less than 30 s. The
// beat has to be counted from start-up.
TEST_F(IslandShellTest, ShortShowsStillPollTheMarksOnTheThirtySecondBeat) {
    int polls = 0;
    ShellHooks hooks;
    hooks.pollMarks = [&] { ++polls; };
    shell->setHooks(hooks);
    // Shown 18 s out of every 25: each show is shorter than the interval, yet the island is mostly shown.
    for (int round = 0; round < 6; ++round) {
        shell->show();
        clock.advance(Duration(18'000));
        shell->hide();
        clock.advance(Duration(7'000));
    }
    // Shown 0-18, 25-43, 50-68, 75-93, 100-118 and 125-143 s: the beats at 30, 60 and 90 s fall in a show,
    // those at 120 and 150 s do not.
    EXPECT_EQ(polls, 3);
}

TEST_F(IslandShellTest, TranscriptsAreLetGoOnlyOnceTheHideHasSettled) {
    int settled = 0;
    ShellHooks hooks;
    hooks.settled = [&] { ++settled; };
    shell->setHooks(hooks);
    shell->show();
    shell->hide();
    clock.advance(Duration(100));
    shell->show();
    // 250 ms after the first hide, so its 150 ms deadline would have passed had the show not
    // cancelled it.
    clock.advance(IslandShell::settleDelay);
    EXPECT_EQ(settled, 0) << "shown again within the delay";
    shell->hide();
    clock.advance(IslandShell::settleDelay - Duration(1));
    EXPECT_EQ(settled, 0);
    clock.advance(Duration(1));
    EXPECT_EQ(settled, 1);
}

// The lens's still is taken as the island is about to map, placed where it shows; a show while the panel is
// still on screen (within the settle delay) takes none, as the panel would be in it.
TEST_F(IslandShellTest, TheShowingHookRunsBeforeThePanelMapsWhereItWasPlaced) {
    // Whether the panel was mapped, and its frame, as they stood when the hook ran; by the time
    // show returns the panel is mapped.
    std::vector<std::pair<bool, QRect>> showings;
    ShellHooks hooks;
    hooks.showing = [&] {
        showings.emplace_back(shell->islandPanel()->isVisible(), shell->islandPanel()->frame());
    };
    shell->setHooks(hooks);
    shell->show();
    ASSERT_EQ(showings.size(), 1u);
    EXPECT_FALSE(showings[0].first) << "not yet mapped";
    EXPECT_EQ(showings[0].second, shell->islandPanel()->frame()) << "already placed";
    EXPECT_TRUE(shell->islandPanel()->isVisible());

    shell->hide();
    clock.advance(Duration(100));
    shell->show();
    EXPECT_EQ(showings.size(), 1u) << "shown again while still on screen";
    shell->show();
    EXPECT_EQ(showings.size(), 1u) << "already shown";

    shell->hide();
    clock.advance(IslandShell::settleDelay);
    ASSERT_FALSE(shell->islandPanel()->isVisible());
    shell->show();
    ASSERT_EQ(showings.size(), 2u);
    EXPECT_FALSE(showings[1].first);
}

TEST_F(IslandShellTest, ATapAfterASendGivesTheKeyboardBackInsteadOfDictating) {
    bool sent = true;
    int toggles = 0, opened = 0;
    ShellHooks hooks;
    hooks.sent = [&] { return sent; };
    hooks.opened = [&] { ++opened; };
    hooks.toggleDictation = [&] { ++toggles; };
    shell->setHooks(hooks);
    shell->show();
    // The show itself calls the hook once, so the tap during the flash brings the count to 2.
    EXPECT_EQ(opened, 1);
    shell->pressed();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(toggles, 0);
    sent = false;
    shell->pressed();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(toggles, 1);
}

TEST_F(IslandShellTest, TheDonePillHoldsItsKeysExceptEscapeDuringACapture) {
    bool doneUp = true, capturing = false;
    ShellHooks hooks;
    hooks.donePillUp = [&] { return doneUp; };
    hooks.hasPill = [&] { return doneUp; };
    hooks.capturing = [&] { return capturing; };
    shell->setHooks(hooks);
    shell->show();
    shell->hide();
    // Tells what the shell wants held, which is apart from registration: without X11 no key can
    // register.
    EXPECT_TRUE(shell->openKey()->held());
    EXPECT_TRUE(shell->dismissKey()->held());
    shell->show();
    EXPECT_FALSE(shell->openKey()->held());
    EXPECT_FALSE(shell->dismissKey()->held());
    // Set while the island is shown, so the hide below is what takes it into account: the open key
    // comes back, Escape doesn't.
    capturing = true;
    shell->hide();
    EXPECT_TRUE(shell->openKey()->held());
    EXPECT_FALSE(shell->dismissKey()->held());
    doneUp = false;
    capturing = false;
    shell->show();
    shell->hide();
    EXPECT_FALSE(shell->openKey()->held());
    EXPECT_FALSE(shell->dismissKey()->held());
}

TEST_F(IslandShellTest, AnUpdateDuringACaptureHappensWhenItEnds) {
    bool capturing = true;
    ShellHooks hooks;
    hooks.capturing = [&] { return capturing; };
    shell->setHooks(hooks);
    replaceProgram();
    shell->handle(AppSignal::update);
    EXPECT_TRUE(relaunched.isEmpty());
    capturing = false;
    // No further update signal is sent; the shell has to remember the one that came during the
    // capture.
    shell->captureChanged(false);
    EXPECT_EQ(relaunched, QStringList{executable});
}

TEST_F(IslandShellTest, WithoutX11NoHotKeyRegisters) {
    ASSERT_TRUE(shell->captureKey());
    EXPECT_FALSE(shell->captureKey()->registered());
    // The failure is also written to the settings, not just kept in the key.
    EXPECT_EQ(defaults.boolean(keys::captureTaken), true);
}

TEST_F(IslandShellTest, SettingsReadBackAfterThePrefsSignalAreTakenUp) {
    std::vector<std::string> placements;  // as each reload of the settings read it
    ShellHooks hooks;
    hooks.reloadPrefs = [&] {
        placements.push_back(defaults.string(keys::placement).value_or("").toStdString());
    };
    shell->setHooks(hooks);
    // The app saved "bottom" and signalled at once: the signal comes first, the file's read-back after it.
    shell->handle(AppSignal::prefs);
    defaults.replaceFromOutside({{keys::placement, "bottom"}});
    // Two reloads: the one on the signal still reads the old, unset value, and the one on the
    // read-back gets the new value.
    EXPECT_EQ(placements, (std::vector<std::string>{"", "bottom"}));
}

TEST_F(IslandShellTest, OnlyAReadBackOfTheSignalledSettingsReloadsThem) {
    const std::pair<const char*, bool> cases[] = {
        {keys::placement, true},  {keys::mode, true},     {keys::transcript, true},
        {keys::captureKey, true}, {keys::pinches, false}, {keys::key, false},
    };
    for (const auto& [key, reloads] : cases) {
        int reloadCount = 0;
        ShellHooks hooks;
        hooks.reloadPrefs = [&] { ++reloadCount; };
        shell->setHooks(hooks);
        // Starts from all current values, including those the shell wrote itself, so that the
        // read-back differs in this one key.
        QJsonObject values = defaults.all();
        // An unset key reads as empty text, so the added letter makes a difference whether or not
        // it had a value.
        values.insert(key, values.value(key).toString() + "x");
        defaults.replaceFromOutside(values);
        EXPECT_EQ(reloadCount, reloads ? 1 : 0) << key << " changed";
        // Removed from outside counts as changed too.
        values.remove(key);
        defaults.replaceFromOutside(values);
        // The count runs on from the change above: a signalled key reaches 2, the others stay at
        // 0. Removing the key also leaves the settings as the next case expects them.
        EXPECT_EQ(reloadCount, reloads ? 2 : 0) << key << " removed";
    }
}

}  // namespace
}  // namespace island
