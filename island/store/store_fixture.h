/*
 * Builds the JSON a server would send and the Store that receives it. SetUp scripts empty answers
 * before any store exists; a test replaces those it cares about and then calls startConnected,
 * which makes the store and runs the loads that follow the handshake. settle lets started work
 * run, while waits end only when a test advances the clock. Callback counters and recorded notices
 * let tests check what was announced as well as what is held.
 */
#pragma once

// A Store on virtual time against scripted servers reached through fake links: the shared set-up of the
// store's tests. Nothing here opens a socket or waits on real time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "island/platform/defaults.h"
#include "island/platform/keychain.h"
#include "island/platform/reachability.h"
#include "island/protocol/keys.h"
#include "island/store/fake_link.h"
#include "island/store/store.h"
#include "island/support/clock.h"
#include "island/support/spawn.h"
#include "island/testing/pump.h"
#include "island/testing/settle.h"

namespace island {

namespace testing_store {

using Kind = Connection::State::Kind;

// The default time is fixed, so two items made with the same arguments are equal, and tests can
// send times that are earlier or later than it.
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

// Works on its own copy, so the object passed in stays as it was; a key already present gets the
// new value.
inline QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    object.insert(key, value);
    return object;
}

inline QJsonObject event(const QString& id, const QString& session, QJsonObject payload) {
    return {{"id", id}, {"sessionId", session}, {"payload", payload}};
}

// The request id is separate from the id of the event around it: a later permission_decided refers
// to the request id.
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

// Without a value the key is left out altogether, not sent as null.
inline QJsonObject page(const QJsonArray& events, std::optional<int> olderBefore = std::nullopt) {
    QJsonObject result{{"events", events}};
    if (olderBefore) result.insert("olderBefore", *olderBefore);
    return result;
}

}  // namespace testing_store

class StoreTest : public ::testing::Test {
  protected:
    using Answer = ScriptedServer::Answer;

    ManualClock clock;
    FakeKeychain keychain;
    MemoryDefaults defaults;
    FakeReachability reachability;
    ScriptedServer server;
    QUuid homeId = QUuid::createUuid();
    std::string token = "secret";
    // Looked at each time the store asks for the home server's address, so a test can set it to
    // false to make that read give nothing.
    bool readAnswers = true;
    // Null until makeStore runs, which leaves a test time to change answers or the token first.
    std::unique_ptr<Store> store;

    // Collects from makeStore on, including what connecting announces; clear it before measuring a
    // single step.
    std::vector<Store::Field> notes;
    int asksCalls = 0;
    int boatCalls = 0;
    int linkCalls = 0;

    // A store destroyed with operations in flight fails their calls; they end on the next turns of the loop.
    void TearDown() override {
        // The store goes first, so that the calls it fails can end in settle while the other
        // members still exist.
        store.reset();
        settle();
    }

    Store::Services services() {
        return Store::Services{clock, keychain, defaults, reachability, fakeLinks(clock)};
    }

    void SetUp() override {
        server.on("list_session_index_items", Answer::ok(QJsonArray{}));
        server.on("list_projects", Answer::ok(QJsonArray{}));
        server.on("list_bots", Answer::ok(QJsonArray{}));
        server.on("pr_marks", Answer::ok(QJsonArray{}));
        server.on("bot_previews", Answer::ok(QJsonObject{}));
    }

    void makeStore() {
        store = std::make_unique<Store>(
            Server{homeId, "This computer", "", true, std::nullopt},
            [this]() -> std::optional<Link::Address> {
                if (!readAnswers) return std::nullopt;
                return Link::Address{server.address(), token};
            },
            services());
        // The lambda uses the fixture without a context object, so the connection lasts as long as
        // the store; TearDown destroys the store before the fixture goes.
        QObject::connect(store.get(), &Store::fieldChanged,
                         [this](Store::Field field) { notes.push_back(field); });
        store->asksChanged = [this] { ++asksCalls; };
        store->boatChanged = [this] { ++boatCalls; };
        store->linksMayHaveMoved = [this] { ++linkCalls; };
    }

    // A server with no state yet counts as not up, so this can be asked before the first link.
    bool isUp(const QUuid& id) const {
        auto state = store->serverState().find(id);
        return state != store->serverState().end() &&
               state->second.kind == Connection::State::Kind::connected;
    }

    // Makes the store and lets the loads after the handshake run to their end.
    void startConnected() {
        makeStore();
        settle();
        // A failed ASSERT leaves only this helper; the test body that called it goes on.
        ASSERT_TRUE(isUp(homeId));
    }

    // Pushes one event, and lets whatever it started run to its end.
    void deliver(const QString& name, const QJsonValue& payload, ScriptedServer* from = nullptr) {
        (from ? *from : server).push(name, payload);
        settle();
    }

    // Lets everything started run, then answers whether `condition` holds; virtual time does not move.
    bool until(const std::function<bool()>& condition) {
        settle();
        return condition();
    }

    // Names sessions of the home server only; those of another server need a SessionKey with its
    // id.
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
    // Held on the heap and shared with the coroutine, which may still be waiting when this
    // function returns and would then write to it later. In that case the caller gets an empty
    // result.
    auto result = std::make_shared<std::optional<T>>();
    auto done = std::make_shared<bool>(false);
    spawn([task = std::move(task), result, done]() mutable -> QCoro::Task<> {
        *result = co_await std::move(task);
        *done = true;
    });
    settle();
    return *result;
}

// With no value to hand back, it answers whether the operation ended: false means it was still
// waiting after settle, for instance on a held answer.
inline bool finish(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    spawn([task = std::move(task), done]() mutable -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    });
    settle();
    return *done;
}

}  // namespace island
