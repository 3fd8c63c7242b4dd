#pragma once

// How the Composer's operations reach servers and time. Included by the Composer's own sources only.

#include <exception>

#include "island/composer/composer.h"
#include "island/connection/decode_reply.h"
#include "island/protocol/vorn_error.h"
#include "island/support/spawn.h"

namespace island {

// Thrown into an operation whose Composer is gone. It is deliberately not a std::exception, so the
// operations' own error handling never catches it and nothing touches the dead Composer.
struct ComposerGone {};

template <typename T>
QCoro::Task<T> Composer::call(QUuid server, std::string cmd, JSON::Object args, Duration timeout) {
    auto link = store_.connection(server);
    if (!link) throw VornError("Not connected");
    const auto alive = alive_;
    std::exception_ptr failure;
    QByteArray bytes;
    try {
        bytes = co_await link->callRaw(std::move(cmd), std::move(args), timeout);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) throw ComposerGone{};
    if (failure) std::rethrow_exception(failure);
    try {
        T reply = co_await decodeReply<T>(std::move(bytes));
        if (!*alive) throw ComposerGone{};
        co_return reply;
    } catch (const ComposerGone&) {
        throw;
    } catch (...) {
        if (!*alive) throw ComposerGone{};
        throw;
    }
}

inline QCoro::Task<> Composer::pause(Duration delay) {
    const auto alive = alive_;
    co_await clock_.sleep(delay, gone_);
    if (!*alive) throw ComposerGone{};
}

template <typename F>
void Composer::later(F start) {
    spawn([alive = alive_, start = std::move(start)]() mutable -> QCoro::Task<> {
        if (!*alive) co_return;
        try {
            co_await start();
        } catch (const ComposerGone&) {
        }
    });
}

}  // namespace island
