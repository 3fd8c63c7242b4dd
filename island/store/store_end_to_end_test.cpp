// The store over real links: a Connection to a server on a loopback socket. The other store tests use fake
// links; these check that the two meet.
#include "island/store/store_fixture.h"
#include "island/testing/fake_server.h"

using namespace island::testing_store;

namespace island {
namespace {

TEST(StoreEndToEnd, LoadsOverARealLinkAndAppliesWhatTheServerPushes) {
    ManualClock clock;
    FakeKeychain keychain;
    MemoryDefaults defaults;
    FakeReachability reachability;
    FakeServer server;
    using Answer = FakeServer::Answer;
    server.on("list_session_index_items", Answer::ok(QJsonArray{item("s1")}));
    server.on("list_projects", Answer::ok(QJsonArray{}));
    server.on("list_bots", Answer::ok(QJsonArray{}));
    server.on("pr_marks", Answer::ok(QJsonArray{}));

    const QUuid home = QUuid::createUuid();
    auto store = std::make_unique<Store>(
        Server{home, "This computer", "", true, std::nullopt},
        [&]() -> std::optional<Link::Address> {
            return Link::Address{server.address(), "secret"};
        },
        Store::Services{clock, keychain, defaults, reachability});
    ASSERT_TRUE(pumpUntil([&] { return store->items().contains(SessionKey{home, "s1"}); }));
    ASSERT_EQ(server.handshakes().size(), 1);
    EXPECT_EQ(server.handshakes()[0].value("client").toString(), "island");
    EXPECT_EQ(server.handshakes()[0].value("token").toString(), "secret");

    // Frames of no known shape are dropped by the link; a known event after them still arrives.
    server.sendText("not json");
    server.sendText(R"({"event": "session_status"})");
    server.push("session_title", QJsonObject{{"sessionId", "s1"}, {"title", "Renamed"}});
    ASSERT_TRUE(pumpUntil([&] { return store->items().at(SessionKey{home, "s1"}).title == "Renamed"; }));

    store.reset();
    ASSERT_TRUE(pumpUntil([&] { return server.openLinks() == 0; }));
    settle();
}

TEST(StoreEndToEnd, TheLocalLinkReadsItsFilesAgainUntilTheyFormAnAddress) {
    ManualClock clock;
    FakeKeychain keychain;
    MemoryDefaults defaults;
    FakeReachability reachability;
    FakeServer server;
    using Answer = FakeServer::Answer;
    for (const char* command : {"list_session_index_items", "list_projects", "list_bots", "pr_marks"})
        server.on(command, Answer::ok(QJsonArray{}));

    // The desktop app has not written its files yet: the link has no address of its own to fall back on.
    bool written = false;
    const QUuid home = QUuid::createUuid();
    auto store = std::make_unique<Store>(
        Server{home, "This computer", "", true, std::nullopt},
        [&]() -> std::optional<Link::Address> {
            if (!written) return std::nullopt;
            return Link::Address{server.address(), "secret"};
        },
        Store::Services{clock, keychain, defaults, reachability});
    settle();
    EXPECT_EQ(server.handshakes().size(), 0);

    written = true;
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(pumpUntil([&] { return server.handshakes().size() == 1; }));
    EXPECT_EQ(server.handshakes()[0].value("token").toString(), "secret");

    store.reset();
    ASSERT_TRUE(pumpUntil([&] { return server.openLinks() == 0; }));
    settle();
}

}  // namespace
}  // namespace island
