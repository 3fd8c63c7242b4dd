#pragma once

// A Store on virtual time against scripted servers: the shared set-up of the store's tests.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "island/platform/defaults.h"
#include "island/platform/keychain.h"
#include "island/platform/reachability.h"
#include "island/protocol/keys.h"
#include "island/store/store.h"
#include "island/support/clock.h"
#include "island/support/spawn.h"
#include "island/testing/fake_server.h"
#include "island/testing/pump.h"

namespace island {

// The store's bookkeeping, for tests that check it.
class StoreProbe {
  public:
    explicit StoreProbe(Store& store) : store_(store) {}
    // A store without a home server, the only kind that takes on machines its servers share.
    static std::unique_ptr<Store> withoutHome(Store::Services services) {
        return std::unique_ptr<Store>(new Store(services, nullptr));
    }
    const SessionMap<StatusEvent>& statuses() const { return store_.statuses_; }
    const SessionSet& deleted() const { return store_.deleted_; }
    const SessionSet& waiting() const { return store_.waiting_; }
    const ProjectMap<WallTime>& marksAt() const { return store_.marksAt_; }
    const ServerMap<WallTime>& downSince() const { return store_.downSince_; }
    const ServerSet& reading() const { return store_.reading_; }
    const std::unordered_map<Via, std::string>& identities() const { return store_.identities_; }
    const SessionMap<SessionKey>& switches() const { return store_.switches_; }
    const ServerMap<std::vector<Sharing::Machine>>& shared() const { return store_.shared_; }
    void reshare() { store_.reshare(); }

  private:
    Store& store_;
};

namespace testing_store {

using Kind = Connection::State::Kind;

inline QJsonObject item(const QString& id, const QString& status = "completed",
                        const QString& modified = "2026-01-01T10:00:00Z",
                        const QString& project = "/work/app") {
    return {{"sessionId", id},
            {"harness", "claude_code"},
            {"cwd", project},
            {"projectPath", project},
            {"title", "Task " + id},
            {"model", "opus"},
            {"permissionMode", "default"},
            {"status", status},
            {"modified", modified}};
}

inline QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    object.insert(key, value);
    return object;
}

inline QJsonObject event(const QString& id, const QString& session, QJsonObject payload) {
    return {{"id", id}, {"sessionId", session}, {"payload", payload}};
}

inline QJsonObject permission(const QString& requestId) {
    return {{"type", "permission_requested"},
            {"requestId", requestId},
            {"toolName", "Bash"},
            {"options", QJsonArray{QJsonObject{{"id", "allow"}, {"label", "Allow"}, {"behavior", "allow"}}}}};
}

inline QJsonObject said(const QString& words) {
    return {{"type", "assistant_text"}, {"text", words}};
}

inline QJsonObject mark(const QString& branch, const QString& state = "OPEN", bool draft = false,
                        int number = 7) {
    return {{"number", number},
            {"headRefName", branch},
            {"isDraft", draft},
            {"state", state},
            {"checksState", "PASSING"}};
}

inline QJsonObject page(const QJsonArray& events, std::optional<int> olderBefore = std::nullopt) {
    QJsonObject result{{"events", events}};
    if (olderBefore) result.insert("olderBefore", *olderBefore);
    return result;
}

}  // namespace testing_store

class StoreTest : public ::testing::Test {
  protected:
    using Answer = FakeServer::Answer;

    ManualClock clock;
    FakeKeychain keychain;
    MemoryDefaults defaults;
    FakeReachability reachability;
    FakeServer server;
    QUuid homeId = QUuid::createUuid();
    std::string token = "secret";
    bool readAnswers = true;
    std::unique_ptr<Store> store;

    std::vector<Store::Field> notes;
    int asksCalls = 0;
    int boatCalls = 0;
    int linkCalls = 0;

    void SetUp() override {
        server.on("list_session_index_items", Answer::ok(QJsonArray{}));
        server.on("list_projects", Answer::ok(QJsonArray{}));
        server.on("list_bots", Answer::ok(QJsonArray{}));
        server.on("pr_marks", Answer::ok(QJsonArray{}));
        server.on("bot_previews", Answer::ok(QJsonObject{}));
    }

    void makeStore() {
        store = std::make_unique<Store>(
            Server{homeId, "This Mac", "", true, std::nullopt},
            [this]() -> std::optional<Connection::Address> {
                if (!readAnswers) return std::nullopt;
                return Connection::Address{server.address(), token};
            },
            Store::Services{clock, keychain, defaults, reachability});
        QObject::connect(store.get(), &Store::fieldChanged,
                         [this](Store::Field field) { notes.push_back(field); });
        store->asksChanged = [this] { ++asksCalls; };
        store->boatChanged = [this] { ++boatCalls; };
        store->linksMayHaveMoved = [this] { ++linkCalls; };
    }

    bool isUp(const QUuid& id) const {
        auto state = store->serverState().find(id);
        return state != store->serverState().end() &&
               state->second.kind == Connection::State::Kind::connected;
    }

    // Makes the store and waits until the loads after the handshake have run to their end.
    void startConnected() {
        makeStore();
        ASSERT_TRUE(pumpUntil([&] { return isUp(homeId); }));
        settle();
    }

    // Lets the loads in flight run to their end: moves the event loop (sockets and posted work, not virtual
    // time) until the server has seen no new call for a short while. The window bounds waiting on real
    // socket traffic; nothing under test is timed by it.
    void settle() {
        for (;;) {
            const auto before = server.calls().size();
            drainEvents();
            if (!pumpUntil([&] { return server.calls().size() > before; }, std::chrono::milliseconds(100)))
                break;
        }
        drainEvents();
    }

    // Pushes one event and waits until the store has handled it: a `routines_changed` sent after it is
    // handled after it, on the same socket.
    void deliver(const QString& name, const QJsonValue& payload, FakeServer* from = nullptr) {
        auto& sender = from ? *from : server;
        const int before = store->routinesRevision();
        sender.push(name, payload);
        sender.push("routines_changed", QJsonValue::Null);
        ASSERT_TRUE(pumpUntil([&] { return store->routinesRevision() > before; }));
    }

    // Waits until `condition` holds, moving the event loop (sockets) but not virtual time.
    bool until(const std::function<bool()>& condition) { return pumpUntil(condition); }

    SessionKey key(const std::string& id) const { return SessionKey{homeId, id}; }

    QStringList commands() const {
        QStringList names;
        for (const auto& call : server.calls()) names << call.cmd;
        return names;
    }
};

// Runs an operation of the store to its end and hands back its result.
template <typename T>
std::optional<T> finish(QCoro::Task<T> task) {
    auto result = std::make_shared<std::optional<T>>();
    auto done = std::make_shared<bool>(false);
    spawn([task = std::move(task), result, done]() mutable -> QCoro::Task<> {
        *result = co_await std::move(task);
        *done = true;
    });
    pumpUntil([&] { return *done; });
    return *result;
}

inline bool finish(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    spawn([task = std::move(task), done]() mutable -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    });
    return pumpUntil([&] { return *done; });
}

}  // namespace island
