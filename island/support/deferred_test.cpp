#include "island/support/deferred.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "island/support/clock.h"
#include "island/support/spawn.h"

namespace island {
namespace {

TEST(DeferredTest, FirstSettlementWinsAndLaterOnesFindNothing) {
    Deferred<std::string> reply;
    EXPECT_TRUE(reply.resolve("first"));
    EXPECT_FALSE(reply.resolve("second"));
    EXPECT_FALSE(reply.fail(std::runtime_error("late failure")));

    std::string seen;
    spawn([&, reply]() -> QCoro::Task<> { seen = co_await reply; });
    drainEvents();
    EXPECT_EQ(seen, "first");
}

TEST(DeferredTest, FailureIsRethrownInTheAwaiter) {
    Deferred<int> reply;
    std::string error;
    spawn([&, reply]() -> QCoro::Task<> {
        try {
            co_await reply;
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
    });
    drainEvents();
    reply.fail(std::runtime_error("Disconnected"));
    drainEvents();
    EXPECT_EQ(error, "Disconnected");
}

// Settling from inside a receive loop must not run the waiter there: it resumes from the event loop.
TEST(DeferredTest, WaitersResumeFromTheEventLoopNotInsideResolve) {
    Deferred<> done;
    bool resumed = false;
    spawn([&, done]() -> QCoro::Task<> {
        co_await done;
        resumed = true;
    });
    drainEvents();
    done.resolve();
    EXPECT_FALSE(resumed);
    drainEvents();
    EXPECT_TRUE(resumed);
}

}  // namespace
}  // namespace island
