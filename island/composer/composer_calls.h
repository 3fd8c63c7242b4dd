#pragma once

// How the Composer's operations reach servers (typed requests through the Store) and time. Included by the
// Composer's own sources only.

#include "island/composer/composer.h"
#include "island/composer/composer_requests.h"
#include "island/store/store.h"
#include "island/support/spawn.h"

namespace island {

// Thrown into an operation whose Composer is gone: the links' one guard, which the Store's operations share.
using ComposerGone = OwnerGone;

template <typename R>
QCoro::Task<typename R::Reply> Composer::call(QUuid server, R request) {
    co_return co_await store_.call(server, std::move(request), alive_);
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
