#include "island/ui/transaction.h"

namespace island::ui {
namespace {
// Views live on the main thread; a change made on another thread is in no transaction.
thread_local const Transaction* current = nullptr;
}  // namespace

const Transaction* currentTransaction() {
    return current;
}

detail::TransactionScope::TransactionScope(Transaction transaction)
    : transaction_(std::move(transaction)), outer_(current) {
    current = &transaction_;
}

detail::TransactionScope::~TransactionScope() {
    current = outer_;
}

}  // namespace island::ui
