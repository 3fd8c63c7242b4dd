#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "island/connection/background.h"
#include "island/protocol/frames.h"

namespace island {

namespace detail {
template <typename T>
QCoro::Task<T> awaitResult(Deferred<T> result) {
    co_return co_await std::move(result);
}
}  // namespace detail

// Reads the bytes of a reply frame (as `Connection::callRaw` answers them) as T, on a worker thread so a
// large session list or transcript page never holds up the main thread; the caller resumes on the main
// thread. A non-null "err" throws VornError with the server's message whatever T is; otherwise "ok" must be
// present and read as T (use std::optional<U> where the server may answer null, JSON for any value). A reply
// that does not read as T throws DecodeError.
template <typename T>
QCoro::Task<T> decodeReply(QByteArray bytes) {
    // Not a coroutine itself: the work is handed over before anything is awaited.
    return detail::awaitResult(onWorkerThread(
        [bytes = std::move(bytes)]() mutable { return decodeOwned<Reply<T>>(std::move(bytes)).ok; }));
}

}  // namespace island
