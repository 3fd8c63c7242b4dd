#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <map>
#include <optional>

#include "island/support/clock.h"

namespace island {

// Read-only access to server tokens that other programs keep in the user's keyring: one secret per
// server, under the service "com.dranvel.vorn.ios.servers" and the server's id (canonical upper-case UUID)
// as the account. A lookup never fails: any problem answers nothing.
class Keychain {
  public:
    static constexpr auto service = "com.dranvel.vorn.ios.servers";

    virtual ~Keychain() = default;
    // The secret of `account` as UTF-8 text (invalid bytes replaced), or nothing.
    virtual QCoro::Task<std::optional<QString>> get(QString account) = 0;
};

// The Secret Service (libsecret) over the session bus. Each lookup runs on a worker thread, so a slow or
// hung keyring never stalls the main thread; a lookup that takes longer than `patience` answers nothing.
// Without a session bus it answers nothing at once rather than letting D-Bus try to start one.
class SecretServiceKeychain final : public Keychain {
  public:
    explicit SecretServiceKeychain(Clock& clock, Duration patience = std::chrono::seconds(5))
        : clock_(clock), patience_(patience) {}
    QCoro::Task<std::optional<QString>> get(QString account) override;

  private:
    Clock& clock_;
    Duration patience_;
};

// Tokens held in memory, for tests; counts its lookups.
class FakeKeychain final : public Keychain {
  public:
    std::map<QString, QByteArray> items;
    int lookups = 0;

    QCoro::Task<std::optional<QString>> get(QString account) override {
        ++lookups;
        auto found = items.find(account);
        if (found == items.end()) co_return std::nullopt;
        co_return QString::fromUtf8(found->second);
    }
};

}  // namespace island
