// clang-format off
// libsecret first: its GLib headers use `signals` as a name, which Qt defines as a macro.
#include <libsecret/secret.h>
// clang-format on

#include "island/platform/keychain.h"

#include <QCoreApplication>
#include <QThreadPool>

#include "island/platform/session_bus.h"
#include "island/support/deferred.h"

namespace island {

namespace {

// Blocking; runs on a worker thread.
std::optional<QString> lookup(const QByteArray& account) {
    if (!sessionBusPublished()) return std::nullopt;
    // Items are matched by attributes alone, whichever program and schema stored them.
    static const SecretSchema schema = {Keychain::service,
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, {}}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(
        &schema, nullptr, &error, "service", Keychain::service, "account", account.constData(), nullptr);
    if (error) g_error_free(error);
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    auto text = QString::fromUtf8(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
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
    auto giveUp = clock_.after(patience_, [answer]() mutable { answer.resolve(std::nullopt); });
    co_return co_await answer;
}

}  // namespace island
