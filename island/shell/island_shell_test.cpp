#include "island/shell/island_shell.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "island/platform/defaults.h"
#include "island/support/deferred.h"
#include "island/testing/pump.h"

namespace island {
namespace {

// The shell's own rules, drawn off screen: no X11, so no keys; the panels still come and go.
class IslandShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        executable = folder.path() + "/vorn-island";
        QFile program(executable);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        makeShell();
    }
    void makeShell() {
        shell = std::make_unique<IslandShell>(defaults, folder.path() + "/cache", executable, clock);
        shell->setRelaunch([this](const QString& path) {
            relaunched << path;
            return true;
        });
        shell->start();
    }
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
    std::unique_ptr<IslandShell> shell;
};

TEST_F(IslandShellTest, ATapOpensTheIsland) {
    shell->pressed();
    EXPECT_TRUE(shell->shown());
    EXPECT_TRUE(shell->islandPanel()->isVisible());
}

TEST_F(IslandShellTest, ATapFirstAsksTheAppAndTapsMeanwhileAskForDictation) {
    for (int tapsWhileOpening : {0, 1, 2}) {
        makeShell();
        Deferred<> answered;
        int toggles = 0;
        ShellHooks hooks;
        hooks.adoptAppSelection = [&]() -> QCoro::Task<> { co_await answered; };
        hooks.toggleDictation = [&] { ++toggles; };
        shell->setHooks(hooks);
        shell->pressed();
        pumpUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_FALSE(shell->shown()) << "waits for the app";
        for (int i = 0; i < tapsWhileOpening; ++i) shell->pressed();
        answered.resolve();
        ASSERT_TRUE(pumpUntil([&] { return shell->shown(); }, std::chrono::seconds(5)));
        EXPECT_EQ(toggles, tapsWhileOpening % 2) << tapsWhileOpening << " taps while opening";
    }
}

TEST_F(IslandShellTest, DoubleTapModeOpensOnTwoTapsWithinTheWindow) {
    defaults.setString(keys::tap, "double");
    shell->pressed();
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
    clock.advance(Duration(200));
    EXPECT_TRUE(shell->islandPanel()->isVisible()) << "shown again within the delay";

    shell->hide();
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
    clock.advance(IslandShell::settleDelay);
    EXPECT_EQ(relaunched, QStringList{executable});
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
    QFile note(folder.path() + "/cache/done/S1.note");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("All done");
    note.close();
    shell->handle(AppSignal::done);
    shell->handle(AppSignal::done);  // a second signal while the first pass runs
    ASSERT_TRUE(pumpUntil([&] { return !finished.empty(); }));
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].key, "S1");
    EXPECT_EQ(finished[0].note, "All done");
}

TEST_F(IslandShellTest, WithoutX11NoHotKeyRegisters) {
    ASSERT_TRUE(shell->captureKey());
    EXPECT_FALSE(shell->captureKey()->registered());
    EXPECT_EQ(defaults.boolean(keys::captureTaken), true);
}

}  // namespace
}  // namespace island
