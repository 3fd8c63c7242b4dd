/*
 * Checks the keychain lookups without a real keyring: the answer when no session bus can be
 * reached, the module's exported symbol, and the fake's decoding. `finish` drives the coroutines
 * from plain test code.
 */
#include "island/platform/keychain.h"

#include <gtest/gtest.h>

#include "island/support/clock.h"
#include "island/support/modules.h"

namespace island {
namespace {

// Runs the task until it ends or 200 rounds pass; empty means it never ended. With a clock, the
// rounds add up to 20 s, well past the default patience of 5 s.
template <typename T>
std::optional<T> finish(QCoro::Task<T> task, ManualClock* clock = nullptr) {
    std::optional<T> result;
    auto runner = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
    auto running = runner();
    for (int round = 0; round < 200 && !result; ++round) {
        drainEvents();
        if (clock) clock->advance(std::chrono::milliseconds(100));
    }
    return result;
}

TEST(Keychain, WithoutASessionBusAnswersNothingAtOnce) {
    const auto bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto runtime = qgetenv("XDG_RUNTIME_DIR");
    // D-Bus also looks for a socket named `bus` in the runtime folder, so both variables are
    // changed.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "");
    qputenv("XDG_RUNTIME_DIR", "/nonexistent");
    ManualClock clock;
    SecretServiceKeychain keychain(clock);
    auto answer = finish(keychain.get("0F0E0D0C-0000-0000-0000-000000000001"), &clock);
    // The outer optional says the task ended, the inner one is its answer.
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(Keychain, TheSecretServiceLookupLoadsFromTheBuildsModuleFolder) {
    EXPECT_NE(moduleSymbol(openModule("keychain"), "vorn_island_secret_lookup"), nullptr);
}

TEST(Keychain, FakeDecodesInvalidUtf8WithReplacements) {
    FakeKeychain keychain;
    // Split because a hex escape takes in every hex digit that follows, and `e` is one.
    keychain.items["A"] = QByteArray(
        "tok\xff"
        "en");
    auto answer = finish(keychain.get("A"));
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, QString::fromUtf8("tok\xef\xbf\xbd"
                                          "en"));
    EXPECT_EQ(*finish(keychain.get("B")), std::nullopt);
    EXPECT_EQ(keychain.lookups, 2);
}

}  // namespace
}  // namespace island
