#pragma once

#include <optional>
#include <utility>

#include "island/ui/animation.h"

namespace island::ui {

// How the changes made together are shown: with an animation, or at once. `disablesAnimations` also
// overrides every `.animation(_:value:)` the changes reach, so a change can be made plainly unanimated.
struct Transaction {
    std::optional<Animation> animation{};
    bool disablesAnimations = false;
};

// The transaction of the changes being made now (inside withAnimation or withTransaction), if any.
const Transaction* currentTransaction();

namespace detail {
class TransactionScope {
  public:
    explicit TransactionScope(Transaction transaction);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

  private:
    Transaction transaction_;
    const Transaction* outer_;
};
}  // namespace detail

// Runs `changes` (state sets, model writes) in `transaction`: the next pass of every view they invalidate
// shows them that way.
template <class F>
decltype(auto) withTransaction(Transaction transaction, F&& changes) {
    detail::TransactionScope scope(std::move(transaction));
    return std::forward<F>(changes)();
}

// Runs `changes` so that what they change on screen moves with `animation`; none shows them at once.
template <class F>
decltype(auto) withAnimation(std::optional<Animation> animation, F&& changes) {
    return withTransaction(Transaction{animation, false}, std::forward<F>(changes));
}

// Runs `changes` with every animation off, including those views attach to the values they change.
template <class F>
decltype(auto) withoutAnimation(F&& changes) {
    return withTransaction(Transaction{std::nullopt, true}, std::forward<F>(changes));
}

// What one pass shows of the transactions its changes came in: the last animation asked for, with
// animations off altogether if any change asked for that.
class PendingTransaction {
  public:
    void note(const Transaction& transaction) {
        if (transaction.animation) animation_ = transaction.animation;
        disablesAnimations_ = disablesAnimations_ || transaction.disablesAnimations;
    }
    // Notes the current transaction, if changes are being made in one.
    void noteCurrent() {
        if (const Transaction* current = currentTransaction()) note(*current);
    }
    Transaction take() {
        Transaction taken{disablesAnimations_ ? std::nullopt : animation_, disablesAnimations_};
        animation_.reset();
        disablesAnimations_ = false;
        return taken;
    }

  private:
    std::optional<Animation> animation_;
    bool disablesAnimations_ = false;
};

}  // namespace island::ui
