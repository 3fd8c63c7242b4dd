#pragma once

#include <functional>
#include <map>
#include <memory>

namespace island {

// A flag that work checks to learn it should stop, with callbacks for work that is waiting (a sleep, a
// pending call) so it can wake at once. Copies share one state; cancelling is permanent.
class Cancellation {
public:
    Cancellation();

    void cancel();
    bool isCancelled() const;

    // Keeps `action` registered while the returned handle lives; it runs once, on `cancel()`, or at once
    // when already cancelled.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&&) noexcept = default;
        Registration& operator=(Registration&&) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

    private:
        friend class Cancellation;
        struct State;
        Registration(std::weak_ptr<State> state, int id) : state_(std::move(state)), id_(id) {}
        void release();
        std::weak_ptr<State> state_;
        int id_ = 0;
    };

    [[nodiscard]] Registration onCancel(std::function<void()> action) const;

private:
    std::shared_ptr<Registration::State> state_;
};

}  // namespace island
