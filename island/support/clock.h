#pragma once

#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "island/support/cancellation.h"

namespace island {

using Duration = std::chrono::milliseconds;
using WallTime = std::chrono::system_clock::time_point;

// A scheduled action. Destroying or cancelling the handle before it is due means the action never runs.
class Timer {
  public:
    struct State {
        bool cancelled = false;
        std::function<void()> action;
        std::function<void()> onCancel;  // lets a clock release what it holds for this timer
    };

    Timer() = default;
    explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { cancel(); }

    void cancel();
    bool isActive() const { return state_ && !state_->cancelled && state_->action; }

  private:
    std::shared_ptr<State> state_;
};

// Every delay, timer and reading of the time in the island goes through a Clock, so tests run back-offs,
// polls and debounces on virtual time. All actions run on the main thread's event loop.
class Clock {
  public:
    virtual ~Clock() = default;

    virtual WallTime now() const = 0;

    // Runs `action` once after `delay` (a negative delay counts as zero).
    [[nodiscard]] virtual Timer after(Duration delay, std::function<void()> action) = 0;

    // Runs `action` once at `when` or soon after, never before (a time past counts as now). Actions set for
    // one time run on one wake-up, however far apart they were set.
    [[nodiscard]] virtual Timer at(WallTime when, std::function<void()> action);

    // Resumes the awaiting coroutine after `delay`; answers true when the whole delay passed and false
    // when `cancellation` fired first (then it resumes at once).
    QCoro::Task<bool> sleep(Duration delay, Cancellation cancellation = {});

  protected:
    static std::shared_ptr<Timer::State> makeState(std::function<void()> action);
    // Runs a due timer's action unless it was cancelled; the action runs at most once.
    static void fire(const std::shared_ptr<Timer::State>& state);
};

// The real clock: system time, and one precise Qt timer set for the earliest of the pending actions. Every
// call to a server starts a time-out that is nearly always cancelled soon after, so starting and cancelling
// are a map insertion and erasure rather than a Qt timer's creation and deletion.
class SystemClock final : public Clock {
  public:
    SystemClock();
    ~SystemClock() override;

    WallTime now() const override;
    Timer after(Duration delay, std::function<void()> action) override;
    Timer at(WallTime when, std::function<void()> action) override;

  private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
};

// The process-wide real clock, for production wiring. Code takes a Clock& so tests can pass another.
Clock& systemClock();

// Virtual time for tests: nothing happens until `advance` moves the time forward, firing due timers in
// order of their due time (ties in order of scheduling) and letting the event loop run posted work (such
// as resumed coroutines) after each, so work that schedules further timers within the window sees them.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(WallTime start = WallTime(std::chrono::seconds(1'800'000'000)));

    WallTime now() const override { return now_; }
    Timer after(Duration delay, std::function<void()> action) override;

    void advance(Duration by);
    void setNow(WallTime time) { now_ = time; }
    // How many timers are waiting, for tests that check nothing is left scheduled.
    int pendingTimers() const;

  private:
    struct Key {
        WallTime due;
        long sequence;
        auto operator<=>(const Key&) const = default;
    };
    using Timers = std::map<Key, std::weak_ptr<Timer::State>>;
    WallTime now_;
    long sequence_ = 0;
    // Shared so a Timer that outlives the clock can still cancel safely.
    std::shared_ptr<Timers> timers_ = std::make_shared<Timers>();
};

// Runs posted events until the queue is empty (bounded, so a task that re-posts itself cannot hang a test).
void drainEvents(int rounds = 100);

}  // namespace island
