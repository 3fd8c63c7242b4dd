// The desktop app's links (the servers the island follows besides the local one) and showing a session in
// the desktop app, starting it when the island cannot reach it.
#include "island/composer/composer_fixture.h"

using namespace std::chrono_literals;

namespace island {
namespace {

// The defaults make a usable link, so a test spells out only the fields it is about.
QJsonObject link(const QString& id, const QString& url, const QString& token = "t",
                 const QString& name = "Studio") {
    return {{"id", id}, {"name", name}, {"url", url}, {"token", token}};
}

// Counts the starts and launches nothing, so a test can tell "started once" from "started on each
// attempt".
class FakeLauncher final : public AppLauncher {
  public:
    void start() override { ++starts; }
    int starts = 0;
};

class ComposerLinks : public ComposerTest {
  protected:
    // The Composer keeps a pointer to this. TearDown resets the Composer before the fixture's
    // members are destroyed, so the pointer stays valid for the Composer's whole life.
    FakeLauncher launcher;

    void SetUp() override {
        ComposerTest::SetUp();
        start();
        // start() has just made a Composer without a launcher. This one replaces it, and needs its
        // own hide callback because the earlier one went with the old Composer.
        composer = std::make_unique<Composer>(
            Composer::Services{*store, defaults, clock, sounds, {}, &launcher}, homeId);
        composer->hide = [this] { ++hides; };
    }

    // The servers followed besides the local one, by id.
    std::map<std::string, Server> followed() const {
        // The map's key is the address, while the id sits in the Server value. Two servers at
        // different addresses therefore count as two entries even if they share an id.
        std::map<std::string, Server> servers;
        for (const auto& s : store->servers()) {
            if (s.id != homeId) servers.emplace(s.url, s);
        }
        return servers;
    }
};

TEST_F(ComposerLinks, LinkRecordsBecomeFollowedServersWithStableIds) {
    server.on("island_links", Answer::ok(QJsonArray{link("m1", "wss://a"), link("m2", "wss://b")}));
    ASSERT_TRUE(finish(composer->followApp()));
    ASSERT_EQ(followed().size(), 2u);
    // Copied out, since followed() builds a new map on each call.
    const QUuid first = followed().at("wss://a").id;

    // The same machine under a new address and token keeps its id; one listed twice gets one id.
    server.on("island_links", Answer::ok(QJsonArray{link("m1", "wss://a2", "t2", "Renamed"),
                                                    link("m1", "wss://a3", "t3", "Renamed")}));
    ASSERT_TRUE(finish(composer->followApp()));
    // The two records for m1 carry different addresses, so two followed servers would give a size
    // of 2 here. One entry shows they were merged under the machine's id.
    ASSERT_EQ(followed().size(), 1u);
    EXPECT_EQ(followed().begin()->second.id, first);
    EXPECT_EQ(followed().begin()->second.name, "Renamed");

    struct Case {
        const char* what;
        Answer reply;
        std::size_t followedAfter;
    };
    // The sizes are read while the table is built, when one server is followed, so the first three
    // cases expect 1. The record without a token expects 1 as well: the reply as a whole is given
    // up and the servers followed so far stay, where skipping just that record would have left 0.
    // The empty list comes last because it is a valid answer that clears them.
    const std::vector<Case> cases{
        {"null", Answer::null(), followed().size()},
        {"a record without token",
         Answer::ok(QJsonArray{QJsonObject{{"id", "m3"}, {"name", "x"}, {"url", "wss://c"}}}),
         followed().size()},
        {"an error", Answer::err("no"), followed().size()},
        {"an empty list", Answer::ok(QJsonArray{}), 0u},
    };
    for (const auto& c : cases) {
        server.on("island_links", c.reply);
        ASSERT_TRUE(finish(composer->followApp()));
        EXPECT_EQ(followed().size(), c.followedAfter) << c.what;
    }
}

// A carriage return with line feed and a DEL character each rule out their own record only: of
// three links the third is still followed.
TEST_F(ComposerLinks, ALinkWhoseTokenHoldsControlCharactersIsNotFollowed) {
    server.on("island_links",
              Answer::ok(QJsonArray{link("m1", "wss://a", "t\r\nX-Injected: 1"),
                                    link("m2", "wss://b", "t\x7f"), link("m3", "wss://c", "good")}));
    ASSERT_TRUE(finish(composer->followApp()));
    ASSERT_EQ(followed().size(), 1u);
    EXPECT_EQ(followed().begin()->first, "wss://c");
}

TEST_F(ComposerLinks, PicksAreReloadedOnlyForANewSession) {
    server.on("island_links", Answer::ok(QJsonArray{}));
    composer->pick(Target::of(key("s")));
    settle();
    // Counted after settling, so that loads caused by the pick itself are not put down to
    // followApp.
    const auto before = server.calls("list_projects").size();
    ASSERT_TRUE(finish(composer->followApp()));
    EXPECT_EQ(server.calls("list_projects").size(), before);

    composer->pick(Target::newSession());
    settle();
    const auto picked = server.calls("list_projects").size();
    ASSERT_TRUE(finish(composer->followApp()));
    // Exactly one more load: followApp ends with loadPicks when the target is a new session.
    EXPECT_EQ(server.calls("list_projects").size(), picked + 1);

    server.on("island_links", Answer::null());
    ASSERT_TRUE(finish(composer->followApp()));
    // A null reply leaves followApp before it reaches the picks, so the count stays even though
    // the target is still a new session.
    EXPECT_EQ(server.calls("list_projects").size(), picked + 1);
}

// Compares the count of all calls, not just of island_links: followApp has to return on the
// connection state alone, before it asks the server anything.
TEST_F(ComposerLinks, NoCallWhileTheLocalServerIsDown) {
    server.dropConnections();
    server.staySilent();
    settle();
    const auto before = server.calls().size();
    ASSERT_TRUE(finish(composer->followApp()));
    EXPECT_EQ(server.calls().size(), before);
}

TEST_F(ComposerLinks, TheStoreAsksToFollowWhenTheLocalLinkConnects) {
    server.on("island_links", Answer::ok(QJsonArray{link("m1", "wss://a")}));
    // The test never calls followApp itself. The server is followed only if the store's request
    // reaches the Composer.
    store->linksMayHaveMoved();
    settle();
    EXPECT_EQ(followed().size(), 1u);
}

TEST_F(ComposerLinks, ARunningDesktopAppShowsTheSessionAtOnce) {
    server.on("show_session", Answer::null());
    // A random server id that the store doesn't know. The call still arrives at the local server
    // and carries the session id alone.
    const SessionKey elsewhere{QUuid::createUuid(), "s1"};
    ASSERT_TRUE(finish(composer->showInApp(elsewhere)));
    ASSERT_EQ(server.calls("show_session").size(), 1);
    EXPECT_EQ(server.calls("show_session")[0].args, (QJsonObject{{"sessionId", "s1"}}));
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(launcher.starts, 0);
}

TEST_F(ComposerLinks, AnUnreachableDesktopAppIsStartedOnceAndAskedEverySecond) {
    server.dropConnections();
    server.staySilent();
    settle();
    begin(composer->showInApp(key("s1")));
    // The first attempt runs at once, before any pause, and is the only one that may start the
    // app.
    EXPECT_EQ(launcher.starts, 1);

    // The app comes up and the link reconnects; the next attempt shows the session.
    server.resetGreeting();
    server.on("show_session", Answer::null());
    // Stops at the first success and gives up after 16 seconds, the span of showInApp's own
    // attempts.
    for (int second = 0; second < 16 && hides == 0; ++second) {
        clock.advance(1s);
        settle();
    }
    EXPECT_EQ(hides, 1);
    // Still 1, though further attempts may have failed before the link came back.
    EXPECT_EQ(launcher.starts, 1);
    EXPECT_EQ(composer->islandPart().notice(), std::nullopt);
}

TEST_F(ComposerLinks, SixteenFailedAttemptsSaySoAndARefusalStartsNothing) {
    server.on("show_session", Answer::err("no such session"));
    begin(composer->showInApp(key("s1")));
    // Attempt 1 ran inside begin(), and each second brings the next, so attempt 16 runs after 15
    // seconds. It is followed by a pause too, which is why the notice is still absent at the top
    // of the last turn and appears only after the 16th second.
    for (int second = 0; second < 16; ++second) {
        EXPECT_EQ(composer->islandPart().notice(), std::nullopt) << second;
        clock.advance(1s);
        settle();
    }
    EXPECT_EQ(server.calls("show_session").size(), 16);
    EXPECT_EQ(composer->islandPart().notice(), "Couldn't open Vorn.");
    EXPECT_EQ(hides, 0);
    EXPECT_EQ(launcher.starts, 0);  // the app answered: it runs
}

TEST_F(ComposerLinks, OpeningAFinishedSessionEmptiesTheDonePillFirst) {
    // SetUp started with an empty list. Starting again with "a" listed lets finished() find the
    // session straight away instead of searching on a timer. It also makes a Composer without the
    // launcher, hence the next statement.
    start(QJsonArray{session("a", 1min)});
    composer = std::make_unique<Composer>(Composer::Services{*store, defaults, clock, sounds, {}, &launcher},
                                          homeId);
    server.on("show_session", Answer::err("no"));
    composer->finished("a", "note", std::nullopt);
    composer->openDoneInApp(key("a"));
    // Checked without settling: openDoneInApp empties the pill before it schedules the call to the
    // app. The notes go with the sessions.
    EXPECT_TRUE(composer->donePart().done().empty());
    EXPECT_TRUE(composer->donePart().notes().empty());
}

TEST_F(ComposerLinks, TheDonePillsOwnNewestSessionOpensThoughEmptyingThePillFreesIt) {
    // Ctrl+Return on the pill hands over the pill's own first entry; emptying the pill must not lose it.
    const QString id = "a-finished-session-with-an-id-longer-than-short-strings";
    start(QJsonArray{session(id, 1min)});
    composer = std::make_unique<Composer>(Composer::Services{*store, defaults, clock, sounds, {}, &launcher},
                                          homeId);
    server.on("show_session", Answer::null());
    composer->finished(id.toStdString(), "note", std::nullopt);
    ASSERT_EQ(composer->donePart().done().size(), 1u);
    // The key is taken by value, so it is copied before setDone({}) empties the list it came from.
    // The long id matters because its characters live on the heap, where a reference kept to the
    // emptied entry would read freed memory.
    composer->openDoneInApp(composer->donePart().done().front());
    EXPECT_TRUE(composer->donePart().done().empty());
    settle();
    ASSERT_EQ(server.calls("show_session").size(), 1);
    EXPECT_EQ(server.calls("show_session")[0].args, (QJsonObject{{"sessionId", id}}));
}

}  // namespace
}  // namespace island
