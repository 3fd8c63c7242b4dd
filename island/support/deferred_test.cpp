#include "island/support/deferred.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// Counts the copies made of it, to show where a value is copied on its way to its waiters.
struct Counted {
    std::shared_ptr<int> copies = std::make_shared<int>(0);
    std::string text;
    Counted(std::string t = {}) : text(std::move(t)) {}
    Counted(const Counted& other) : copies(other.copies), text(other.text) { ++*copies; }
    Counted(Counted&&) = default;
    Counted& operator=(const Counted& other) {
        copies = other.copies;
        text = other.text;
        ++*copies;
        return *this;
    }
    Counted& operator=(Counted&&) = default;
};

TEST(DeferredTest, ASingleWaiterTakesTheValueWithoutACopy) {
    Counted value("page");
    const auto copies = value.copies;
    std::optional<Counted> seen;
    {
        Deferred<Counted> reply;
        spawn([&, reply]() mutable -> QCoro::Task<> { seen = co_await std::move(reply); });
        drainEvents();
        reply.resolve(std::move(value));
    }  // the settling side lets its handle go
    drainEvents();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, "page");
    EXPECT_EQ(*copies, 0);
}

TEST(DeferredTest, SeveralWaitersEachGetTheWholeValue) {
    Deferred<Counted> reply;
    std::vector<std::string> seen;
    for (int waiter = 0; waiter < 3; ++waiter) {
        spawn([&, reply]() mutable -> QCoro::Task<> {
            Counted value = co_await std::move(reply);
            seen.push_back(value.text);
        });
    }
    drainEvents();
    reply.resolve(Counted("page"));
    drainEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"page", "page", "page"}));
    // A handle kept for later awaits still sees the value too.
    std::string later;
    spawn([&]() -> QCoro::Task<> { later = (co_await reply).text; });
    drainEvents();
    EXPECT_EQ(later, "page");
}

// At a program's end the event loop no longer runs: what settling left queued still runs to its end, waiters
// settling others in turn, and nothing else that was posted runs with it.
TEST(DeferredTest, ResumeSettledFinishesWaitersWithoutTheEventLoop) {
    Deferred<int> call;
    Deferred<> relayed;
    auto frame = std::make_shared<int>(0);  // a copy lives in each waiter's frame while it is suspended
    std::vector<std::string> steps;
    spawn([&, call, relayed, held = frame]() mutable -> QCoro::Task<> {
        try {
            co_await call;
        } catch (const std::runtime_error& e) {
            steps.push_back(e.what());
        }
        relayed.resolve();
    });
    spawn([&, relayed, held = frame]() -> QCoro::Task<> {
        co_await relayed;
        steps.push_back("relayed");
    });
    drainEvents();
    ASSERT_EQ(frame.use_count(), 3);

    call.fail(std::runtime_error("Disconnected"));
    bool unrelated = false;
    spawn([&]() -> QCoro::Task<> {
        unrelated = true;
        co_return;
    });
    resumeSettled();
    EXPECT_EQ(steps, (std::vector<std::string>{"Disconnected", "relayed"}));
    EXPECT_EQ(frame.use_count(), 1) << "a waiter's frame is still there";
    EXPECT_FALSE(unrelated);
    drainEvents();
    EXPECT_TRUE(unrelated);
}

}  // namespace
}  // namespace island
