#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace island {

namespace detail {
// The object of the application's thread that settling goes through: a waiter's resumption, and a value
// handed back from another thread (`onWorkerThread`). Nothing else is posted to it, so `resumeSettled` can
// run these alone.
QObject* settler();
void settleQueued();
void settleRan();

// Runs `step` from the main thread's event loop, or from `resumeSettled`.
template <typename F>
void settleLater(F step) {
    settleQueued();
    QMetaObject::invokeMethod(
        settler(),
        [step = std::move(step)]() mutable {
            settleRan();
            step();
        },
        Qt::QueuedConnection);
}
}  // namespace detail

// Runs at once, on the calling (main) thread, what settling has left queued for the event loop: values
// handed back from other threads and the waiters of settled values, then whatever those settle in turn.
// Nothing else that was posted runs. For a program's last moments: a waiter left suspended when the
// application goes keeps its frame, and what the frame holds, for ever.
void resumeSettled();

// A value that arrives later, settled at most once: the first `resolve` or `fail` wins and every later
// attempt returns false. Several parties may race to settle it (a reply, a time-out, a stop); exactly one
// of them takes effect. Copies share one state.
//
// Awaiting coroutines are resumed through the event loop, never from inside `resolve` or `fail`, so a
// caller that settles a value (for example the socket's receive path) is never re-entered. A program that
// settles values after its event loop ended (its teardown stopping the links fails the calls in flight)
// calls `resumeSettled` before its application goes, so those waiters run to their end.
//
// How waiters share the value: each one gets its own copy while anyone else still holds the state (another
// waiter, or a `Deferred` handle that could be awaited again). The last holder gets the value moved out, so
// a large reply is never copied on its way to a single waiter; for that, the waiter awaits its handle as an
// rvalue (`co_await std::move(reply)`), which leaves the handle empty, and the settling side lets its copies
// go before the waiter resumes.
template <typename T = void>
class Deferred {
    struct State;  // declared ahead so that Awaiter can name it (clang requires it)

  public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    Deferred() : state_(std::make_shared<State>()) {}

    bool resolve(Value value = {}) {
        if (state_->settled) return false;
        state_->value.emplace(std::move(value));
        settle();
        return true;
    }

    bool fail(std::exception_ptr error) {
        if (state_->settled) return false;
        state_->error = std::move(error);
        settle();
        return true;
    }

    template <typename E>
    bool fail(E error) {
        return fail(std::make_exception_ptr(std::move(error)));
    }

    bool isSettled() const { return state_->settled; }

    class Awaiter {
      public:
        explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
        bool await_ready() const noexcept { return state_->settled; }
        void await_suspend(std::coroutine_handle<> waiter) { state_->waiters.push_back(waiter); }
        T await_resume() {
            if (state_->error) std::rethrow_exception(state_->error);
            if constexpr (!std::is_void_v<T>) {
                // Nobody else can see the value any more: it is this waiter's to take.
                if (state_.use_count() == 1) return std::move(*state_->value);
                return *state_->value;
            }
        }

      private:
        std::shared_ptr<typename Deferred::State> state_;
    };

    Awaiter operator co_await() const& { return Awaiter(state_); }
    // Gives the handle's share to the waiter, so that the value can be moved to it.
    Awaiter operator co_await() && { return Awaiter(std::move(state_)); }

  private:
    struct State {
        bool settled = false;
        std::optional<Value> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    void settle() {
        state_->settled = true;
        auto waiters = std::exchange(state_->waiters, {});
        for (auto waiter : waiters) detail::settleLater([waiter] { waiter.resume(); });
    }

    std::shared_ptr<State> state_;
};

}  // namespace island
