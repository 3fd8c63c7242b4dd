#include "island/shell/quit_guard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>

#include "island/support/deferred.h"

namespace island {
namespace {

void runEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

struct QuitFixture {
    ManualClock clock;
    int quits = 0;
    int cancels = 0;
    Deferred<> cancelled;
    bool recording = true;
    QuitGuard guard{clock, [this] { ++quits; }};

    QuitFixture() {
        guard.dictating = [this] { return recording; };
        guard.cancelDictation = [this]() -> QCoro::Task<> {
            ++cancels;
            co_await cancelled;
        };
    }
};

TEST(QuitGuardTest, WithoutDictationItQuitsAtOnce) {
    QuitFixture f;
    f.recording = false;
    f.guard.requestQuit();
    EXPECT_EQ(f.quits, 1);
    EXPECT_EQ(f.cancels, 0);
}

TEST(QuitGuardTest, DuringDictationItQuitsOnceTheCancelAnswers) {
    QuitFixture f;
    f.guard.requestQuit();
    runEvents();
    EXPECT_EQ(f.cancels, 1);
    EXPECT_EQ(f.quits, 0);
    f.guard.requestQuit();  // a second Ctrl-C while waiting
    f.cancelled.resolve();
    runEvents();
    EXPECT_EQ(f.quits, 1);
    EXPECT_EQ(f.cancels, 1);
    f.clock.advance(QuitGuard::cancelLimit);
    EXPECT_EQ(f.quits, 1) << "the limit no longer fires";
}

TEST(QuitGuardTest, ACancelThatNeverAnswersWaitsTwoSecondsAtMost) {
    QuitFixture f;
    f.guard.requestQuit();
    runEvents();
    f.clock.advance(QuitGuard::cancelLimit - Duration(1));
    EXPECT_EQ(f.quits, 0);
    f.clock.advance(Duration(1));
    EXPECT_EQ(f.quits, 1);
    f.cancelled.resolve();
    runEvents();
    EXPECT_EQ(f.quits, 1) << "a late answer quits nothing twice";
}

// The handler's socket fills after a few hundred signals that the event loop has not read yet; a handler
// that then waited to write would hold the thread it interrupted for ever. The signals are raised on a
// thread of the test's own, so a handler that blocks fails the test instead of hanging it.
TEST(QuitSignals, ManySignalsBeforeTheLoopReadsNeitherBlockNorTouchErrnoAndAskOnce) {
    std::array<struct sigaction, 3> kept{};
    const std::array quitSignals{SIGTERM, SIGINT, SIGHUP};
    for (std::size_t i = 0; i < quitSignals.size(); ++i) sigaction(quitSignals[i], nullptr, &kept[i]);
    int quits = 0;
    onQuitSignals([&] { ++quits; });

    auto raising = std::async(std::launch::async, [&] {
        int changed = 0;
        for (int i = 0; i < 5000; ++i) {
            errno = ENOTDIR;
            ::raise(quitSignals[std::size_t(i) % quitSignals.size()]);
            if (errno != ENOTDIR) ++changed;
        }
        return changed;
    });
    const bool finished = raising.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // A blocked handler is let go by reading what it waits to write.
    while (raising.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_TRUE(finished) << "the signal handler blocked";
    EXPECT_EQ(raising.get(), 0) << "the signal handler changed errno";
    for (int i = 0; i < 5 && quits == 0; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
    for (std::size_t i = 0; i < quitSignals.size(); ++i) sigaction(quitSignals[i], &kept[i], nullptr);
}

}  // namespace
}  // namespace island
