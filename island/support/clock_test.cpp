#include "island/support/clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "island/support/spawn.h"
#include "island/testing/pump.h"

using namespace std::chrono_literals;

namespace island {
namespace {

TEST(ManualClockTest, FiresDueTimersInOrderAndAdvancesTime) {
    ManualClock clock;
    const WallTime start = clock.now();
    std::vector<std::pair<int, Duration>> fired;
    auto record = [&](int id) {
        return [&, id] { fired.emplace_back(id, std::chrono::duration_cast<Duration>(clock.now() - start)); };
    };
    Timer late = clock.after(300ms, record(3));
    Timer early = clock.after(100ms, record(1));
    Timer tie = clock.after(100ms, record(2));  // same due time: runs after the one scheduled first

    clock.advance(99ms);
    EXPECT_TRUE(fired.empty());
    clock.advance(250ms);
    EXPECT_EQ(fired, (std::vector<std::pair<int, Duration>>{{1, 100ms}, {2, 100ms}, {3, 300ms}}));
    EXPECT_EQ(clock.now() - start, 349ms);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(ManualClockTest, CancelledOrDestroyedTimersNeverFire) {
    ManualClock clock;
    int fired = 0;
    Timer cancelled = clock.after(10ms, [&] { ++fired; });
    cancelled.cancel();
    {
        Timer dropped = clock.after(10ms, [&] { ++fired; });
    }
    Timer replaced = clock.after(10ms, [&] { ++fired; });
    replaced = clock.after(20ms, [&] { fired += 10; });
    clock.advance(1s);
    EXPECT_EQ(fired, 10);
}

TEST(ManualClockTest, TimerOutlivingTheClockCancelsSafely) {
    Timer survivor;
    {
        ManualClock clock;
        survivor = clock.after(10ms, [] {});
    }
    survivor.cancel();
    EXPECT_FALSE(survivor.isActive());
}

// A coroutine that sleeps in a loop must see each of its own later timers inside one advance.
TEST(ClockSleepTest, ChainedSleepsRunWithinOneAdvance) {
    ManualClock clock;
    std::vector<Duration> wakes;
    const WallTime start = clock.now();
    spawn([&]() -> QCoro::Task<> {
        for (Duration wait : {1000ms, 2000ms, 4000ms}) {
            co_await clock.sleep(wait);
            wakes.push_back(std::chrono::duration_cast<Duration>(clock.now() - start));
        }
    });
    clock.advance(6999ms);
    EXPECT_EQ(wakes, (std::vector<Duration>{1000ms, 3000ms}));
    clock.advance(1ms);
    EXPECT_EQ(wakes, (std::vector<Duration>{1000ms, 3000ms, 7000ms}));
}

TEST(ClockSleepTest, CancellationWakesTheSleeperAtOnceWithFalse) {
    ManualClock clock;
    Cancellation cancellation;
    std::optional<bool> result;
    spawn([&]() -> QCoro::Task<> { result = co_await clock.sleep(30s, cancellation); });
    clock.advance(1s);
    EXPECT_FALSE(result.has_value());
    cancellation.cancel();
    drainEvents();
    EXPECT_EQ(result, false);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// The real clock is tried with delays of a few milliseconds at most; the waits only bound a broken test.
TEST(SystemClockTest, FiresInDueOrderWithTiesInTheOrderScheduled) {
    // Due times are taken when each timer is scheduled, and a loaded machine may pause between two calls for
    // longer than a millisecond. So the order asked for here holds however long the calls take: each timer
    // scheduled later with no shorter delay is due no earlier, and "late" is scheduled first with a delay
    // that no pause between five calls comes near.
    SystemClock clock;
    std::vector<std::string> fired;
    auto note = [&](std::string name) { return [&fired, name] { fired.push_back(name); }; };
    Timer late = clock.after(300ms, note("late"));
    Timer first = clock.after(0ms, note("first"));
    Timer second = clock.after(0ms, note("second"));
    Timer past = clock.after(-5ms, note("past"));  // counts as no delay: a tie with the two before it
    Timer middle = clock.after(1ms, note("middle"));
    ASSERT_TRUE(pumpUntil([&] { return fired.size() == 5; }));
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second", "past", "middle", "late"}));
    EXPECT_FALSE(late.isActive());
}

TEST(SystemClockTest, CancelledTimersNeverFireAndLaterOnesStillDo) {
    SystemClock clock;
    std::vector<std::string> fired;
    Timer earliest = clock.after(0ms, [&] { fired.push_back("earliest"); });
    Timer kept = clock.after(2ms, [&] { fired.push_back("kept"); });
    {
        Timer dropped = clock.after(1ms, [&] { fired.push_back("dropped"); });
    }
    earliest.cancel();
    ASSERT_TRUE(pumpUntil([&] { return !fired.empty(); }));
    drainEvents();
    EXPECT_EQ(fired, std::vector<std::string>{"kept"});
}

TEST(SystemClockTest, ActionsMayScheduleAndCancelOtherTimers) {
    SystemClock clock;
    int rounds = 0;
    Timer next;
    Timer victim = clock.after(1ms, [&] { rounds = -100; });
    std::function<void()> again = [&] {
        victim.cancel();
        if (++rounds < 5) next = clock.after(0ms, again);
    };
    Timer start = clock.after(0ms, again);
    ASSERT_TRUE(pumpUntil([&] { return rounds == 5; }));
    drainEvents();
    EXPECT_EQ(rounds, 5);
}

// Two canvases ticking on one interval set their next tick at different moments of a frame; were each due
// time counted from its own call, the second would wake the loop again a fraction of a millisecond later and
// cost a second pass.
TEST(SystemClockTest, ActionsSetForOneTimeRunOnOneWakeUpAndNeverBeforeIt) {
    SystemClock clock;
    const WallTime when = clock.now() + 20ms;
    std::vector<WallTime> ranAt;
    // Shared with the call the first action posts, which may run after the test has ended.
    auto loopTurned = std::make_shared<bool>(false);
    bool secondAfterATurn = true;
    Timer first = clock.at(when, [&] {
        ranAt.push_back(clock.now());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [loopTurned] { *loopTurned = true; }, Qt::QueuedConnection);
    });
    for (const WallTime apart = clock.now() + 500us; clock.now() < apart;) {
    }
    Timer second = clock.at(when, [&] {
        ranAt.push_back(clock.now());
        secondAfterATurn = *loopTurned;
    });
    ASSERT_TRUE(pumpUntil([&] { return ranAt.size() == 2; }));
    EXPECT_FALSE(secondAfterATurn);
    for (const WallTime ran : ranAt) EXPECT_GE(ran, when);
}

TEST(SystemClockTest, TimerOutlivingTheClockCancelsSafely) {
    Timer orphan;
    {
        SystemClock clock;
        orphan = clock.after(0ms, [] { FAIL() << "the clock is gone"; });
    }
    drainEvents();
    orphan.cancel();
}

TEST(ClockSleepTest, SleepOnTheSystemClockResumes) {
    bool woke = false;
    spawn([&]() -> QCoro::Task<> {
        co_await systemClock().sleep(0ms);
        woke = true;
    });
    for (int i = 0; i < 1000 && !woke; ++i) drainEvents();
    EXPECT_TRUE(woke);
}

}  // namespace
}  // namespace island
