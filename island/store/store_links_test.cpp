#include "island/store/store_fixture.h"

using namespace std::chrono_literals;
using namespace island::testing_store;
using ::testing::ElementsAre;

namespace island {
namespace {

using StoreLinks = StoreTest;

TEST_F(StoreLinks, StartsTheLocalLinkAsIslandAndLoadsInOrderAfterTheHandshake) {
    server.on("list_session_index_items", Answer::ok(QJsonArray{item("s1")}));
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{})));
    makeStore();

    EXPECT_EQ(store->servers().size(), 1u);
    EXPECT_EQ(store->servers()[0].name, "This computer");
    EXPECT_EQ(store->home(), homeId);
    EXPECT_TRUE(store->online());
    EXPECT_TRUE(store->awaitingShares().contains(homeId));

    // A transcript asked for while the link is down waits for it.
    auto waiting = store->load(key("s1"));
    EXPECT_TRUE(server.calls("get_session_by_id").isEmpty());

    ASSERT_TRUE(until([&] { return isUp(homeId); }));
    ASSERT_EQ(server.handshakes().size(), 1);
    EXPECT_EQ(server.handshakes()[0].value("client").toString(), "island");
    EXPECT_EQ(server.handshakes()[0].value("token").toString(), "secret");
    EXPECT_EQ(linkCalls, 1);

    // Bots start beside the index; the waiting transcript, the projects and the marks follow it, in order.
    auto names = commands();
    auto at = [&](const QString& name) { return names.indexOf(name); };
    ASSERT_GE(at("list_session_index_items"), 0);
    EXPECT_GE(at("list_bots"), 0);
    EXPECT_LT(at("list_session_index_items"), at("get_session_by_id"));
    EXPECT_LT(at("get_session_by_id"), at("list_projects"));
    EXPECT_LT(at("list_projects"), at("pr_marks"));
    EXPECT_EQ(server.calls("list_session_index_items")[0].args, (QJsonObject{{"archived", false}}));
    EXPECT_TRUE(store->listed().contains(homeId));
    EXPECT_TRUE(store->transcripts().contains(key("s1")));
    EXPECT_TRUE(store->lost().empty());
    // The island's store takes on no shared machines, so it waits for none.
    EXPECT_FALSE(store->awaitingShares().contains(homeId));
}

TEST_F(StoreLinks, ReadsTheAddressAgainBeforeEveryConnect) {
    startConnected();
    token = "rotated";
    server.dropConnections();
    ASSERT_TRUE(until([&] { return !isUp(homeId); }));
    clock.advance(1s);  // the first reconnect wait
    ASSERT_TRUE(until([&] { return isUp(homeId); }));
    EXPECT_EQ(server.handshakes().last().value("token").toString(), "rotated");
}

TEST_F(StoreLinks, TakesTheKeychainTokenWhenTheReadAnswersNothing) {
    readAnswers = false;
    // Without an address of its own the local link keeps its stored one, so this test gives the server's.
    keychain.items[QString::fromStdString(uuidText(homeId))] = "from-keyring";
    store = std::make_unique<Store>(
        Server{homeId, "This computer", server.address(), true, std::nullopt},
        [] { return std::optional<Connection::Address>(); }, services());
    ASSERT_TRUE(until([&] { return isUp(homeId); }));
    EXPECT_EQ(keychain.lookups, 1);
    EXPECT_EQ(server.handshakes()[0].value("token").toString(), "from-keyring");
}

TEST_F(StoreLinks, AKeychainTokenWithControlCharactersIsNotUsed) {
    readAnswers = false;
    keychain.items[QString::fromStdString(uuidText(homeId))] = "from-keyring\r\nX-Injected: 1";
    store = std::make_unique<Store>(
        Server{homeId, "This computer", server.address(), true, std::nullopt},
        [] { return std::optional<Connection::Address>(); }, services());
    ASSERT_TRUE(until([&] { return !server.handshakes().isEmpty(); }));
    EXPECT_EQ(server.handshakes()[0].value("token").toString(), "");  // as if the keychain had none
}

TEST_F(StoreLinks, ServerIsLostAfterTenSecondsDownAndNotBefore) {
    startConnected();
    server.staySilent();  // reconnects are never answered
    server.dropConnections();
    ASSERT_TRUE(until([&] { return !isUp(homeId); }));

    clock.advance(9s);
    EXPECT_FALSE(store->lost().contains(homeId));
    clock.advance(1s);
    EXPECT_TRUE(store->lost().contains(homeId));

    // Coming back clears it, and once the link has stayed up, a short outage never enters it.
    server.resetGreeting();
    clock.advance(30s);
    ASSERT_TRUE(until([&] { return isUp(homeId); }));
    EXPECT_FALSE(store->lost().contains(homeId));
    clock.advance(10s);

    server.dropConnections();
    ASSERT_TRUE(until([&] { return !isUp(homeId); }));
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return isUp(homeId); }));
    clock.advance(20s);
    EXPECT_FALSE(store->lost().contains(homeId));
}

TEST_F(StoreLinks, AServerThatDropsRightAfterEveryHandshakeIsLostAfterTenSeconds) {
    startConnected();
    clock.advance(10s);  // a link that stayed up
    // Every handshake is answered, and the link drops at once: the outage goes on from the first drop.
    int cycles = 0;
    bool lostWhileDown = false;
    for (; cycles < 12 && !lostWhileDown; ++cycles) {
        server.dropConnections();
        settle();
        lostWhileDown = store->lost().contains(homeId);
        clock.advance(1s);  // the first reconnect wait, every time: each handshake was answered
        ASSERT_TRUE(until([&] { return isUp(homeId); }));
    }
    EXPECT_TRUE(lostWhileDown);
    EXPECT_GE(cycles, 10);                         // and not before ten seconds of it
    EXPECT_FALSE(store->lost().contains(homeId));  // up again just now

    // Once the link stays up, the outage is over: a short drop later is no loss.
    clock.advance(10s);
    server.dropConnections();
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return isUp(homeId); }));
    clock.advance(20s);
    EXPECT_FALSE(store->lost().contains(homeId));
}

TEST_F(StoreLinks, ForgettingAServerClearsWhatItSentAndDropsItsLateReplies) {
    startConnected();
    ScriptedServer other;
    other.on("list_session_index_items", Answer::ok(QJsonArray{item("r1")}));
    other.on("list_projects", Answer::ok(QJsonArray{}));
    other.on("list_bots", Answer::ok(QJsonArray{}));
    other.on("pr_marks", Answer::ok(QJsonArray{}));
    other.on("get_session_by_id", Answer::err("no page"));
    const QUuid otherId = QUuid::createUuid();
    store->follow({{Server{otherId, "Studio", other.address(), true, std::nullopt}, other.address(), "t"}});
    ASSERT_TRUE(until([&] { return isUp(otherId); }));
    const SessionKey r1{otherId, "r1"};
    deliver("clone_progress", QJsonObject{{"slug", "repo"}, {"line", "50%"}}, &other);
    deliver("bot_stalls_changed", QJsonObject{{"botId", "b"}, {"chatId", "c"}, {"rows", QJsonArray{}}},
            &other);
    deliver("session_serving", QJsonObject{{"sessionId", "r1"}, {"ports", QJsonArray{3000}}}, &other);
    finish(store->load(r1));
    store->setUnsent(r1, AgentPick{"codex", "m"});
    ASSERT_TRUE(store->cloneProgress().contains(otherId));
    ASSERT_TRUE(store->stallCards().contains(otherId));
    ASSERT_TRUE(store->transcriptErrors().contains(r1));

    // Loads in flight when the server goes: one whose reply is being read, one still waiting.
    other.on("list_session_index_items", Answer::hold());
    other.on("list_bots", Answer::hold());
    other.push("session_status", QJsonObject{{"sessionId", "unknown"}, {"status", "completed"}});
    other.push("bots_changed", QJsonValue::Null);
    settle();
    ASSERT_EQ(other.calls("list_session_index_items").size(), 2);
    other.reply(other.calls("list_session_index_items").last(),
                Answer::ok(QJsonArray{item("r1"), item("r2")}));
    store->follow({});  // the reply above is still being read
    settle();

    EXPECT_FALSE(store->items().contains(r1));
    EXPECT_FALSE(store->items().contains(SessionKey{otherId, "r2"}));
    EXPECT_FALSE(store->loadErrors().contains(otherId));
    EXPECT_FALSE(store->botsRead().contains(otherId));
    EXPECT_FALSE(store->cloneProgress().contains(otherId));
    EXPECT_FALSE(store->stallCards().contains(otherId));
    EXPECT_FALSE(store->transcriptErrors().contains(r1));
    EXPECT_FALSE(store->serving().contains(r1));
    EXPECT_FALSE(store->unsent().contains(r1));
}

TEST_F(StoreLinks, RefusedTokenIsLostAtOnceAndRetriedWhenTheNetworkReturns) {
    server.refuse("wrong token");
    makeStore();
    ASSERT_TRUE(until([&] {
        auto state = store->serverState().find(homeId);
        return state != store->serverState().end() && state->second.kind == Kind::failed;
    }));
    EXPECT_TRUE(store->lost().contains(homeId));
    const auto attempts = server.handshakes().size();

    server.resetGreeting();
    reachability.report(false);
    drainEvents();
    EXPECT_FALSE(store->online());
    reachability.report(true);
    ASSERT_TRUE(until([&] { return isUp(homeId); }));
    EXPECT_TRUE(store->online());
    EXPECT_GT(server.handshakes().size(), attempts);
    EXPECT_FALSE(store->lost().contains(homeId));
}

TEST_F(StoreLinks, NetworkThatStaysUpReconnectsNothing) {
    startConnected();
    const auto links = server.links();
    reachability.report(true);
    reachability.report(true);
    settle();
    EXPECT_EQ(server.links(), links);
}

TEST_F(StoreLinks, FollowAddsRenamesReplacesAndForgetsLinkedServers) {
    startConnected();
    ScriptedServer other;
    other.on("list_session_index_items", Answer::ok(QJsonArray{item("r1")}));
    other.on("list_projects", Answer::ok(QJsonArray{}));
    other.on("list_bots", Answer::ok(QJsonArray{}));
    other.on("pr_marks", Answer::ok(QJsonArray{}));
    const QUuid otherId = QUuid::createUuid();
    Server linked{otherId, "Studio", other.address(), true, std::nullopt};

    store->follow({{linked, other.address(), "t1"}});
    ASSERT_EQ(store->servers().size(), 2u);
    ASSERT_TRUE(until([&] { return store->items().contains(SessionKey{otherId, "r1"}); }));
    EXPECT_FALSE(other.handshakes()[0].contains("client"));
    EXPECT_EQ(other.handshakes()[0].value("token").toString(), "t1");
    EXPECT_EQ(store->machine(otherId), "Studio");
    EXPECT_EQ(store->machine(homeId), std::nullopt);
    EXPECT_EQ(store->name(homeId), "This computer");
    EXPECT_EQ(store->name(QUuid::createUuid()), "Server");

    // Same address and token: a rename only, the link stays.
    linked.name = "Studio 2";
    store->follow({{linked, other.address(), "t1"}});
    EXPECT_EQ(store->servers()[1].name, "Studio 2");
    settle();
    EXPECT_EQ(other.links(), 1);

    // A new token replaces the link.
    store->follow({{linked, other.address(), "t2"}});
    ASSERT_TRUE(until([&] { return other.handshakes().size() == 2; }));
    EXPECT_EQ(other.handshakes()[1].value("token").toString(), "t2");

    // Unlinked: forgotten with everything held for it; the home server stays.
    ASSERT_TRUE(until([&] { return isUp(otherId); }));
    settle();
    store->follow({});
    EXPECT_EQ(store->servers().size(), 1u);
    EXPECT_FALSE(store->linked(otherId));
    EXPECT_FALSE(store->items().contains(SessionKey{otherId, "r1"}));
    EXPECT_FALSE(store->serverState().contains(otherId));
    EXPECT_FALSE(store->listed().contains(otherId));
    ASSERT_TRUE(until([&] { return other.openLinks() == 0; }));
}

}  // namespace
}  // namespace island
