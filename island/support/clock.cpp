#include "island/support/clock.h"

#include <QCoreApplication>
#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>
#include <algorithm>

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

QCoro::Task<bool> Clock::sleep(Duration delay, Cancellation cancellation) {
    Deferred<bool> done;
    Timer timer = after(delay, [done]() mutable { done.resolve(true); });
    auto registration = cancellation.onCancel([done]() mutable { done.resolve(false); });
    co_return co_await done;
}

WallTime SystemClock::now() const { return std::chrono::system_clock::now(); }

Timer SystemClock::after(Duration delay, std::function<void()> action) {
    auto state = makeState(std::move(action));
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    std::weak_ptr<Timer::State> weak = state;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, weak] {
        timer->deleteLater();
        if (auto state = weak.lock()) fire(state);
    });
    state->onCancel = [timer] { timer->deleteLater(); };
    timer->start(std::max<Duration::rep>(0, delay.count()));
    return Timer(state);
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
