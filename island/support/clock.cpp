#include "island/support/clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <optional>

#include "island/support/deferred.h"

namespace island {

void Timer::cancel() {
    if (!state_) return;
    auto state = std::exchange(state_, nullptr);
    if (state->cancelled) return;
    state->cancelled = true;
    state->action = nullptr;
    if (auto release = std::exchange(state->onCancel, nullptr)) release();
}

std::shared_ptr<Timer::State> Clock::makeState(std::function<void()> action) {
    auto state = std::make_shared<Timer::State>();
    state->action = std::move(action);
    return state;
}

void Clock::fire(const std::shared_ptr<Timer::State>& state) {
    if (state->cancelled || !state->action) return;
    auto action = std::exchange(state->action, nullptr);
    state->onCancel = nullptr;
    action();
}

Timer Clock::at(WallTime when, std::function<void()> action) {
    return after(std::chrono::ceil<Duration>(when - now()), std::move(action));
}

QCoro::Task<bool> Clock::sleep(Duration delay, Cancellation cancellation) {
    Deferred<bool> done;
    Timer timer = after(delay, [done]() mutable { done.resolve(true); });
    auto registration = cancellation.onCancel([done]() mutable { done.resolve(false); });
    co_return co_await done;
}

WallTime SystemClock::now() const {
    return std::chrono::system_clock::now();
}

// Pending actions by due time on the monotonic clock (ties in the order they were scheduled), and the Qt
// timer that wakes the loop for the first of them. Shared so a Timer that outlives the clock cancels safely.
struct SystemClock::Queue {
    using Key = std::pair<std::chrono::steady_clock::time_point, long>;
    std::map<Key, std::weak_ptr<Timer::State>> pending;
    long sequence = 0;
    QPointer<QTimer> wake;
    // The monotonic clock's reading less the system clock's, kept while it holds within `offsetSlack`: two
    // readings are never taken at one instant, and a fresh difference for each action would set two actions
    // for one time a few microseconds apart, on two wake-ups.
    std::optional<std::chrono::nanoseconds> offset;
    static constexpr std::chrono::microseconds offsetSlack{100};

    // The monotonic time for a system time: on the whole millisecond the Qt timer wakes on, and late by the
    // slack the kept offset may be off, so the action never runs before its time.
    std::chrono::steady_clock::time_point steadyFor(WallTime when) {
        const auto fresh = std::chrono::steady_clock::now().time_since_epoch() -
                           std::chrono::system_clock::now().time_since_epoch();
        if (!offset || std::chrono::abs(fresh - *offset) > offsetSlack) offset = fresh;
        const std::chrono::steady_clock::time_point steady(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(when.time_since_epoch() +
                                                                            *offset + offsetSlack));
        return std::chrono::ceil<std::chrono::milliseconds>(steady);
    }

    Timer schedule(const std::shared_ptr<Queue>& self, std::chrono::steady_clock::time_point due,
                   std::function<void()> action) {
        auto state = makeState(std::move(action));
        const Key key{due, sequence++};
        pending.emplace(key, state);
        state->onCancel = [weak = std::weak_ptr<Queue>(self), key] {
            if (auto queue = weak.lock()) queue->pending.erase(key);
        };
        if (pending.begin()->first == key) arm(self);
        return Timer(state);
    }

    // Sets the Qt timer for the earliest action. A cancelled earliest action is not worth a re-arm: the timer
    // then wakes early, finds nothing due and sets itself again.
    void arm(const std::shared_ptr<Queue>& self) {
        if (!wake) {
            wake = new QTimer(QCoreApplication::instance());
            wake->setSingleShot(true);
            wake->setTimerType(Qt::PreciseTimer);
            QObject::connect(wake, &QTimer::timeout, wake, [weak = std::weak_ptr<Queue>(self)] {
                if (auto queue = weak.lock()) queue->fireDue(queue);
            });
        }
        if (pending.empty()) {
            wake->stop();
            return;
        }
        using std::chrono::milliseconds;
        constexpr auto longest = milliseconds(std::numeric_limits<int>::max());
        const auto wait =
            std::chrono::ceil<milliseconds>(pending.begin()->first.first - std::chrono::steady_clock::now());
        wake->start(std::clamp(wait, milliseconds::zero(), longest));
    }

    // Runs every action due by now, in order. Actions scheduled meanwhile wait for the next turn of the
    // loop, even with no delay, so an action that schedules itself again cannot hold the loop.
    void fireDue(const std::shared_ptr<Queue>& self) {
        const auto now = std::chrono::steady_clock::now();
        while (!pending.empty() && pending.begin()->first.first <= now) {
            std::shared_ptr<Timer::State> state = pending.begin()->second.lock();
            pending.erase(pending.begin());
            if (state) fire(state);
        }
        arm(self);
    }
};

SystemClock::SystemClock() : queue_(std::make_shared<Queue>()) {}

SystemClock::~SystemClock() {
    if (queue_->wake) delete queue_->wake.data();
}

Timer SystemClock::after(Duration delay, std::function<void()> action) {
    return queue_->schedule(queue_, std::chrono::steady_clock::now() + std::max(delay, Duration::zero()),
                            std::move(action));
}

Timer SystemClock::at(WallTime when, std::function<void()> action) {
    return queue_->schedule(queue_, queue_->steadyFor(when), std::move(action));
}

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

ManualClock::ManualClock(WallTime start) : now_(start) {}

Timer ManualClock::after(Duration delay, std::function<void()> action) {
    auto state = makeState(std::move(action));
    Key key{now_ + std::max(delay, Duration::zero()), sequence_++};
    timers_->emplace(key, state);
    state->onCancel = [weak = std::weak_ptr<Timers>(timers_), key] {
        if (auto timers = weak.lock()) timers->erase(key);
    };
    return Timer(state);
}

void ManualClock::advance(Duration by) {
    const WallTime target = now_ + std::max(by, Duration::zero());
    drainEvents();
    while (!timers_->empty() && timers_->begin()->first.due <= target) {
        auto node = timers_->extract(timers_->begin());
        now_ = std::max(now_, node.key().due);
        if (auto state = node.mapped().lock()) fire(state);
        drainEvents();
    }
    now_ = target;
}

int ManualClock::pendingTimers() const {
    return static_cast<int>(std::count_if(timers_->begin(), timers_->end(),
                                          [](const auto& entry) { return !entry.second.expired(); }));
}

void drainEvents(int rounds) {
    auto* dispatcher = QCoreApplication::instance()->thread()->eventDispatcher();
    for (int round = 0; round < rounds; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher->processEvents(QEventLoop::AllEvents)) break;
    }
}

}  // namespace island
