/*
 * Looks up a secret without blocking the caller. `get` hands `lookup` to the global thread pool,
 * the worker posts what it found to the main thread, and a timer on the given clock answers
 * nothing if that takes longer than the patience allows.
 */
#include "island/platform/keychain.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <cstdlib>
#include <cstring>

#include "island/platform/session_bus.h"
#include "island/support/deferred.h"
#include "island/support/modules.h"

namespace island {

namespace {

// Blocking; runs on a worker thread. The keychain module (libsecret) is loaded by the first lookup.
std::optional<QString> lookup(const QByteArray& account) {
    if (!sessionBusPublished()) return std::nullopt;
    using Lookup = char* (*)(const char* service, const char* account, std::size_t* length);
    // Resolved once per process; a null result is kept too, so a failed load is not tried again.
    static const auto find =
        reinterpret_cast<Lookup>(moduleSymbol(openModule("keychain"), "vorn_island_secret_lookup"));
    if (!find) return std::nullopt;
    std::size_t length = 0;
    char* bytes = find(Keychain::service, account.constData(), &length);
    if (!bytes) return std::nullopt;
    auto text = QString::fromUtf8(bytes, static_cast<qsizetype>(length));
    // Unlike a plain memset before free, this wipe may not be optimised away.
    explicit_bzero(bytes, length);
    std::free(bytes);
    return text;
}

}  // namespace

QCoro::Task<std::optional<QString>> SecretServiceKeychain::get(QString account) {
    Deferred<std::optional<QString>> answer;
    QThreadPool::globalInstance()->start([answer, account = account.toUtf8()]() mutable {
        auto found = lookup(account);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [answer, found = std::move(found)]() mutable { answer.resolve(found); }, Qt::QueuedConnection);
    });
    // Only the wait ends here: the worker stays in its call until that returns.
    auto giveUp = clock_.after(patience_, [answer]() mutable { answer.resolve(std::nullopt); });
    co_return co_await answer;
}

}  // namespace island
