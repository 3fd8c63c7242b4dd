#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "island/support/deferred.h"

namespace island {

// Runs `work` on the shared thread pool, ahead of ordinary pool work, and hands its result (or its error)
// back to the main thread: `co_await onWorkerThread(...)` resumes there. For work too heavy for the event
// loop, such as reading a large reply or decoding an image. `work` must touch no state of the main thread.
template <typename F, typename T = std::invoke_result_t<F&>>
Deferred<T> onWorkerThread(F work) {
    Deferred<T> result;
    QThreadPool::globalInstance()->start(
        [work = std::move(work), result]() mutable {
            std::optional<T> value;
            std::exception_ptr error;
            try {
                value.emplace(work());
            } catch (...) {
                error = std::current_exception();
            }
            // Settled on the main thread: a Deferred belongs to the thread that awaits it. The handle goes
            // along rather than being copied, so a single waiter takes the value without a copy.
            detail::settleLater([result = std::move(result), value = std::move(value), error]() mutable {
                if (error) {
                    result.fail(error);
                } else {
                    result.resolve(std::move(*value));
                }
            });
        },
        1);
    return result;
}

}  // namespace island
