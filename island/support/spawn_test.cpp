/*
 * Pins down what callers of spawn rely on: a posted start, captures that outlive suspension, and
 * errors that stay inside their task. Nothing spawned runs until drainEvents.
 */
#include "island/support/spawn.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "island/support/clock.h"

using namespace std::chrono_literals;

namespace island {
namespace {

TEST(SpawnTest, NothingRunsInsideTheCaller) {
    bool started = false;
    spawn([&]() -> QCoro::Task<> {
        started = true;
        co_return;
    });
    EXPECT_FALSE(started);
    drainEvents();
    EXPECT_TRUE(started);
}

// The lambda's captures must stay alive across suspensions even though nobody holds the task.
TEST(SpawnTest, CapturesLiveUntilTheTaskEnds) {
    ManualClock clock;
    auto value = std::make_shared<int>(41);
    // The task's captures hold the only strong reference, so this expires exactly when they are
    // destroyed.
    std::weak_ptr<int> watch = value;
    int seen = 0;
    spawn([&clock, &seen, value = std::move(value)]() -> QCoro::Task<> {
        co_await clock.sleep(5s);
        seen = *value + 1;
    });
    drainEvents();
    EXPECT_FALSE(watch.expired());
    // Advancing must itself resume the sleeper: no drainEvents follows before the checks.
    clock.advance(5s);
    EXPECT_EQ(seen, 42);
    EXPECT_TRUE(watch.expired());
}

TEST(SpawnTest, AnErrorEndsOnlyThatTask) {
    bool other = false;
    spawn([]() -> QCoro::Task<> {
        throw std::runtime_error("lost");
        // Never reached, but it makes the lambda a coroutine, so the throw happens inside the
        // task.
        co_return;
    });
    spawn([&]() -> QCoro::Task<> {
        other = true;
        co_return;
    });
    drainEvents();
    EXPECT_TRUE(other);
}

}  // namespace
}  // namespace island
