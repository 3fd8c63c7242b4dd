#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QCoro/QCoroTask>
#include <functional>
#include <utility>

namespace island {

namespace detail {
// The callable is a coroutine parameter, so it (and a lambda's captures) lives in the coroutine frame
// until the task ends. Errors end the task quietly: a detached task has nobody to report to, and the
// island writes no log.
template <typename F>
QCoro::Task<> runDetached(F start) {
    try {
        co_await std::invoke(start);
    } catch (...) {
    }
}
}  // namespace detail

// Starts a task on the main event loop without running any of it inside the caller: the start is posted,
// so synchronous code (an observer, a receive loop) is never re-entered. `start` is a callable returning
// a QCoro::Task; nobody awaits the task.
template <typename F>
void spawn(F&& start) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [start = std::forward<F>(start)]() mutable { detail::runDetached(std::move(start)); },
        Qt::QueuedConnection);
}

}  // namespace island
