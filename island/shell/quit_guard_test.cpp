#include "island/shell/quit_guard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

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

}  // namespace
}  // namespace island
