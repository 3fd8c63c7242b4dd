/*
 * Keeps numbered callbacks in a state that Cancellation copies own jointly and registrations hold
 * weakly, so a handle may outlive it. Cancelling sets the flag, then runs what is registered.
 */
#include "island/support/cancellation.h"

#include <utility>

namespace island {

struct Cancellation::Registration::State {
    bool cancelled = false;
    int nextId = 1;
    std::map<int, std::function<void()>> actions;
};

Cancellation::Cancellation() : state_(std::make_shared<Registration::State>()) {}

void Cancellation::cancel() {
    if (state_->cancelled) return;
    state_->cancelled = true;
    // Keep the state alive even if an action drops the last Cancellation copy.
    auto keep = state_;
    // Empties the shared map first, so an action that releases a registration does not erase from
    // the map being walked.
    auto actions = std::exchange(keep->actions, {});
    for (auto& [id, action] : actions) action();
}

bool Cancellation::isCancelled() const { return state_->cancelled; }

Cancellation::Registration Cancellation::onCancel(std::function<void()> action) const {
    if (state_->cancelled) {
        action();
        return {};
    }
    int id = state_->nextId++;
    state_->actions.emplace(id, std::move(action));
    return Registration(state_, id);
}

Cancellation::Registration& Cancellation::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        // The old action is erased while the old state and id are still here to find it.
        release();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

Cancellation::Registration::~Registration() { release(); }

void Cancellation::Registration::release() {
    if (auto state = state_.lock()) state->actions.erase(id_);
    state_.reset();
}

}  // namespace island
