// Machines shared through another server: relayed servers, their direct twins, and the island's store,
// which has a home server and so takes on none of them.
#include <QJsonDocument>

#include "island/store/store_fixture.h"

using namespace std::chrono_literals;
using namespace island::testing_store;

namespace island {
namespace {

using Answer = ScriptedServer::Answer;

// A port nothing listens on: a link to it keeps retrying and never comes up.
constexpr auto nowhere = "fake://nowhere";

QJsonObject sharing(const std::vector<std::pair<QString, QString>>& machines) {
    QJsonArray list;
    for (const auto& [id, name] : machines) list.append(QJsonObject{{"id", id}, {"name", name}});
    return {{"on", true}, {"machines", list}};
}

// Answers every call a link makes after its handshake, so that the loads after it finish.
void answerLoads(ScriptedServer& server) {
    server.on("list_session_index_items", Answer::ok(QJsonArray{}));
    server.on("list_projects", Answer::ok(QJsonArray{}));
    server.on("list_bots", Answer::ok(QJsonArray{}));
    server.on("pr_marks", Answer::ok(QJsonArray{}));
    server.on("bot_previews", Answer::ok(QJsonObject{}));
}

// A store without a home server, whose servers are `parent` (which shares machines) and, where a test
// links it, a direct `twin` of one of those machines.
class StoreRelay : public ::testing::Test {
  protected:
    ManualClock clock;
    FakeKeychain keychain;
    MemoryDefaults defaults;
    FakeReachability reachability;
    ScriptedServer parentServer;
    ScriptedServer twinServer;
    QUuid parent = QUuid::createUuid();
    QUuid twin = QUuid::createUuid();
    std::string twinToken = "twin-token";
    std::unique_ptr<Store> store;

    void SetUp() override {
        answerLoads(parentServer);
        answerLoads(twinServer);
    }
    // Operations still in flight end on the loop's next turns, not at exit.
    void TearDown() override {
        store.reset();
        settle();
    }

    // Remembers, as a previous run would have saved it, the identity a relayed machine announced.
    void remember(const QString& machine, const std::string& identity) {
        QJsonArray saved{
            QJsonObject{{"parent", QString::fromStdString(uuidText(parent))}, {"machine", machine}},
            QString::fromStdString(identity)};
        defaults.setData(keys::sharedIdentities, QJsonDocument(saved).toJson());
    }

    void makeStore(const std::vector<Store::Followed>& links) {
        store = std::make_unique<Store>(
            Store::Services{clock, keychain, defaults, reachability, fakeLinks(clock)});
        store->follow(links);
    }

    Store::Followed parentLink(std::string url = {}) {
        if (url.empty()) url = parentServer.address();
        return {Server{parent, "Parent", url, true, std::nullopt}, url, "parent-token"};
    }
    Store::Followed twinLink(std::string url = {}, bool on = true) {
        if (url.empty()) url = twinServer.address();
        return {Server{twin, "Twin", url, on, std::nullopt}, url, twinToken};
    }
    void keepTwinToken() {
        keychain.items[QString::fromStdString(uuidText(twin))] = QByteArray(twinToken.c_str());
    }

    bool isUp(const QUuid& id) const {
        auto state = store->serverState().find(id);
        return state != store->serverState().end() &&
               state->second.kind == Connection::State::Kind::connected;
    }
    bool has(const QUuid& id) const {
        const auto& list = store->servers();
        return std::any_of(list.begin(), list.end(), [&](const Server& s) { return s.id == id; });
    }
    const Server& server(const QUuid& id) const {
        const auto& list = store->servers();
        return *std::find_if(list.begin(), list.end(), [&](const Server& s) { return s.id == id; });
    }
    std::vector<QUuid> order() const {
        std::vector<QUuid> ids;
        for (const auto& s : store->servers()) ids.push_back(s.id);
        return ids;
    }
    QUuid relayed(const QUuid& from, const std::string& machine) const { return relayedId(from, machine); }

    // Hands the store a parent's machine list as the event that announces it, and lets the share finish.
    void share(const QUuid& from, const QJsonObject& payload) {
        const auto frame =
            QJsonDocument(QJsonObject{{"event", "machines_shared"}, {"payload", payload}}).toJson();
        store->handle(from, "machines_shared", frame);
        drainEvents();
    }
};

TEST_F(StoreRelay, SharedMachinesBecomeServersReachedThroughTheirParent) {
    ScriptedServer other;
    answerLoads(other);
    const QUuid otherId = QUuid::createUuid();
    parentServer.on("share_machines", Answer::ok(sharing({{"m1", "Box"}, {"m2", "Tower"}})));
    makeStore({parentLink(),
               {Server{otherId, "Other", other.address(), true, std::nullopt}, other.address(), "t"}});

    ASSERT_TRUE(pumpUntil([&] { return store->servers().size() == 4; }));
    // Grouped right after their parent, in the order they were listed.
    const auto m1 = relayed(parent, "m1"), m2 = relayed(parent, "m2");
    EXPECT_EQ(order(), (std::vector<QUuid>{parent, m1, m2, otherId}));
    EXPECT_EQ(server(m1), (Server{m1, "Box", parentServer.address(), true, Via{parent, "m1"}}));
    EXPECT_EQ(server(m2).name, "Tower");
    EXPECT_FALSE(store->awaitingShares().contains(parent));
    EXPECT_FALSE(store->awaitingShares().contains(m1));  // only direct servers are asked for machines

    // Each machine is reached over its parent's address, naming itself in the handshake.
    ASSERT_TRUE(pumpUntil([&] { return isUp(m1) && isUp(m2); }));
    QStringList vias;
    for (const auto& handshake : parentServer.handshakes()) {
        if (handshake.contains("via")) vias << handshake.value("via").toString();
    }
    vias.sort();
    EXPECT_EQ(vias, (QStringList{"m1", "m2"}));
    EXPECT_EQ(parentServer.calls("share_machines").size(), 1);  // relayed servers are not asked in turn

    // A later list drops m1, renames m2 and adds m3 after it.
    share(parent, sharing({{"m2", "Tower 2"}, {"m3", "Cube"}}));
    const auto m3 = relayed(parent, "m3");
    EXPECT_EQ(order(), (std::vector<QUuid>{parent, m2, m3, otherId}));
    EXPECT_EQ(server(m2).name, "Tower 2");
    EXPECT_FALSE(store->linked(m1));
    ASSERT_TRUE(pumpUntil([&] { return isUp(m3); }));

    // A list that only renames starts no links.
    const int links = parentServer.links();
    share(parent, sharing({{"m2", "Tower 3"}, {"m3", "Cube 2"}}));
    drainEvents();
    EXPECT_EQ(server(m2).name, "Tower 3");
    EXPECT_EQ(server(m3).name, "Cube 2");
    EXPECT_EQ(parentServer.links(), links);
    EXPECT_EQ(order(), (std::vector<QUuid>{parent, m2, m3, otherId}));
}

TEST_F(StoreRelay, MachinesLeavingOneParentLeaveThoseOfAnotherAlone) {
    ScriptedServer secondServer;
    answerLoads(secondServer);
    const QUuid second = QUuid::createUuid();
    makeStore({parentLink(),
               {Server{second, "Second", secondServer.address(), true, std::nullopt}, secondServer.address(),
                "t"}});

    share(parent, sharing({{"m1", "Box"}}));
    share(second, sharing({{"m1", "Other box"}}));
    EXPECT_EQ(order(), (std::vector<QUuid>{parent, relayed(parent, "m1"), second, relayed(second, "m1")}));

    share(parent, sharing({}));
    EXPECT_EQ(order(), (std::vector<QUuid>{parent, second, relayed(second, "m1")}));
    EXPECT_EQ(server(relayed(second, "m1")).name, "Other box");
    EXPECT_TRUE(store->relay()->shared().at(parent).empty());
}

TEST_F(StoreRelay, OnlyKnownDirectServersShare) {
    makeStore({parentLink()});
    share(parent, sharing({{"m1", "Box"}}));
    const auto m1 = relayed(parent, "m1");
    const auto before = store->servers();

    share(QUuid::createUuid(), sharing({{"m2", "Stray"}}));  // not a server of this store
    share(m1, sharing({{"m3", "Nested"}}));                  // itself relayed
    EXPECT_EQ(store->servers(), before);
    EXPECT_EQ(store->relay()->shared().size(), 1u);
    EXPECT_TRUE(store->relay()->shared().contains(parent));
}

TEST_F(StoreRelay, AFailedOrEmptyAnswerOnlyEndsTheWait) {
    const std::vector<std::pair<const char*, Answer>> answers = {
        {"null", Answer::null()},
        {"refused", Answer::err("no sharing here")},
        {"unreadable", Answer::ok("machines")},
    };
    for (const auto& [label, answer] : answers) {
        SCOPED_TRACE(label);
        ScriptedServer quiet;
        answerLoads(quiet);
        quiet.on("share_machines", answer);
        makeStore({{Server{parent, "Parent", quiet.address(), true, std::nullopt}, quiet.address(), "t"}});
        EXPECT_TRUE(store->awaitingShares().contains(parent));
        ASSERT_TRUE(pumpUntil([&] { return !store->awaitingShares().contains(parent); }));
        EXPECT_EQ(quiet.calls("share_machines").size(), 1);
        EXPECT_EQ(store->servers().size(), 1u);
        EXPECT_TRUE(store->relay()->shared().empty());
        store.reset();
    }
}

// Whether a machine gets a relayed server depends on its direct twin: the machine's remembered identity
// matches the identity derived from a direct server's keyring token.
TEST_F(StoreRelay, ATwinThatWorksKeepsTheRelayedPathAway) {
    enum class Twin { up, down, lost };
    struct Case {
        const char* label;
        bool identityKnown;
        bool tokenKept;
        bool twinOn;
        Twin twin;
        bool parentLost;
        bool relayedMade;
    };
    const std::vector<Case> cases = {
        {"identity not known yet", false, true, true, Twin::up, false, true},
        {"twin without a keyring token", true, false, true, Twin::up, false, true},
        {"twin switched off", true, true, false, Twin::up, false, true},
        {"twin up", true, true, true, Twin::up, false, false},
        {"twin down but not lost yet", true, true, true, Twin::down, false, false},
        {"twin lost, parent fine", true, true, true, Twin::lost, false, true},
        {"twin and parent both lost", true, true, true, Twin::lost, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        defaults.remove(keys::sharedIdentities);
        keychain.items.clear();
        if (c.identityKnown) remember("m1", serverId(twinToken));
        if (c.tokenKept) keepTwinToken();
        const bool twinReachable = c.twin == Twin::up;
        makeStore(
            {parentLink(c.parentLost ? nowhere : ""), twinLink(twinReachable ? "" : nowhere, c.twinOn)});
        if (twinReachable) {
            ASSERT_TRUE(pumpUntil([&] { return isUp(twin); }));
        }
        if (!c.parentLost) {
            ASSERT_TRUE(pumpUntil([&] { return isUp(parent); }));
        }
        if (c.twin == Twin::lost) {
            clock.advance(10s);
            ASSERT_TRUE(store->lost().contains(twin));
            ASSERT_EQ(store->lost().contains(parent), c.parentLost);
        }

        share(parent, sharing({{"m1", "Box"}}));
        const auto m1 = relayed(parent, "m1");
        EXPECT_EQ(has(m1), c.relayedMade);
        // A direct server counts as covered while a relayed twin of it is among the servers.
        const bool twinKnown = c.identityKnown && c.tokenKept && c.twinOn;
        EXPECT_EQ(store->covered(), (c.relayedMade && twinKnown ? ServerSet{twin} : ServerSet{}));
        store.reset();
        drainEvents();
    }
}

TEST_F(StoreRelay, TheRelayedPathStandsInOnlyWhileTheDirectTwinIsLost) {
    remember("m1", serverId(twinToken));
    keepTwinToken();
    twinServer.staySilent();  // the direct link never comes up
    makeStore({parentLink(), twinLink()});
    ASSERT_TRUE(pumpUntil([&] { return isUp(parent); }));

    share(parent, sharing({{"m1", "Box"}}));
    const auto m1 = relayed(parent, "m1");
    EXPECT_FALSE(has(m1));  // the direct twin is only counting down

    // Once it is lost, the store replays the shared lists and the relayed path takes over.
    clock.advance(10s);
    ASSERT_TRUE(store->lost().contains(twin));
    ASSERT_TRUE(pumpUntil([&] { return has(m1); }));
    EXPECT_EQ(store->covered(), ServerSet{twin});

    // When the direct link comes up, the relayed server goes and the twin is no longer covered.
    twinServer.resetGreeting();
    for (int wait = 0; wait < 20 && !isUp(twin); ++wait) {
        clock.advance(5s);  // past the link's next retry
        pumpUntil([&] { return isUp(twin); }, 200ms);
    }
    ASSERT_TRUE(isUp(twin));
    ASSERT_TRUE(pumpUntil([&] { return !has(m1); }));
    EXPECT_TRUE(store->covered().empty());
    EXPECT_FALSE(store->linked(m1));
}

TEST_F(StoreRelay, AMachineThatAnnouncesAnUpTwinIsForgottenOnConnect) {
    keepTwinToken();
    parentServer.welcome(QJsonObject{{"identity", QString::fromStdString(serverId(twinToken))}});
    makeStore({parentLink(), twinLink()});
    ASSERT_TRUE(pumpUntil([&] { return isUp(parent) && isUp(twin); }));

    // Its identity is not known yet, so the machine is relayed until its own handshake names it.
    share(parent, sharing({{"m1", "Box"}}));
    const auto m1 = relayed(parent, "m1");
    ASSERT_TRUE(pumpUntil([&] {
        const auto& shakes = parentServer.handshakes();
        return std::any_of(shakes.begin(), shakes.end(),
                           [](const QJsonObject& h) { return h.value("via") == "m1"; });
    }));
    ASSERT_TRUE(pumpUntil([&] { return !has(m1); }));

    const Via via{parent, "m1"};
    EXPECT_EQ(store->relay()->identities().at(via), serverId(twinToken));
    // Saved for the next run.
    MemoryDefaults copy;
    copy.setData(keys::sharedIdentities, *defaults.data(keys::sharedIdentities));
    Store next(Store::Services{clock, keychain, copy, reachability, fakeLinks(clock)});
    EXPECT_EQ(next.relay()->identities().at(via), serverId(twinToken));

    // The replay that followed knows the twin now and makes no relayed server again.
    drainEvents();
    EXPECT_FALSE(has(m1));
    EXPECT_TRUE(store->covered().empty());
}

TEST_F(StoreRelay, ReplaysRequestedTogetherRunOnce) {
    makeStore({parentLink()});
    ASSERT_TRUE(pumpUntil([&] { return isUp(parent); }));
    share(parent, sharing({}));
    drainEvents();

    // Each replay of the one shared list reads the keyring token of the one direct server once.
    const int before = keychain.lookups;
    Relay& relay = *store->relay();
    relay.reshare();
    relay.reshare();
    relay.reshare();
    drainEvents();
    EXPECT_EQ(keychain.lookups, before + 1);

    relay.reshare();
    drainEvents();
    EXPECT_EQ(keychain.lookups, before + 2);
}

// The island's store has a home server: shared machines never become servers there.
using StoreWithHome = StoreTest;

TEST_F(StoreWithHome, TakesOnNoSharedMachines) {
    server.on("share_machines", Answer::ok(sharing({{"m1", "Box"}})));
    startConnected();
    deliver("machines_shared", sharing({{"m2", "Tower"}}));
    settle();

    EXPECT_FALSE(commands().contains("share_machines"));
    EXPECT_EQ(store->servers().size(), 1u);
    EXPECT_EQ(store->relay(), nullptr);
    EXPECT_TRUE(store->covered().empty());
}

}  // namespace
}  // namespace island
