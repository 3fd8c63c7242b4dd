/*
 * Drives the store's transcript operations against a scripted server and checks both the requests
 * sent and the state left behind. Most tests script an answer, connect, run a load to its end and
 * then compare event ids or errors. Where timing matters, the answer is held, the test waits until
 * the request has reached the server, changes something meanwhile, and only then replies. Calls to
 * the server are counted over the whole test, so later expectations include the earlier reads.
 */
#include "island/store/store_fixture.h"

using namespace std::chrono_literals;
using namespace island::testing_store;
using ::testing::ElementsAre;

namespace island {
namespace {

using StoreTranscripts = StoreTest;

std::vector<std::string> idsOf(const Transcript& transcript) {
    std::vector<std::string> ids;
    for (const auto& event : transcript.events) ids.push_back(event.id.str());
    return ids;
}

TEST_F(StoreTranscripts, LoadReadsOnceAndLiveEventsKeepItCurrent) {
    // The cursor 40 comes with the page and must end up in olderBefore, where loadOlder would take
    // it from.
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{event("a", "s", said("one"))}, 40)));
    startConnected();
    finish(store->load(key("s")));
    ASSERT_EQ(server.calls("get_session_by_id").size(), 1);
    // The whole argument object is compared, so this also proves that a plain session on the home
    // server is sent neither "lite" nor "bot".
    EXPECT_EQ(server.calls("get_session_by_id")[0].args, (QJsonObject{{"sessionId", "s"}, {"turns", 8}}));
    EXPECT_TRUE(store->serverRead().contains(key("s")));
    EXPECT_EQ(store->transcripts().at(key("s")).olderBefore, 40);

    finish(store->load(key("s")));
    EXPECT_EQ(server.calls("get_session_by_id").size(), 1);  // open: no second read
}

TEST_F(StoreTranscripts, EventsDuringTheFirstReadJoinThePage) {
    startConnected();
    server.on("get_session_by_id", Answer::hold());
    spawn([this]() -> QCoro::Task<> { co_await store->load(key("s")); });
    // The events below must arrive after the request is out; delivered earlier, they would find no
    // read to wait for and be ignored.
    ASSERT_TRUE(until([&] { return server.calls("get_session_by_id").size() == 1; }));

    // Delivered as b then a, yet expected as a then b: the page's a goes in first, b is appended
    // behind it, and the waiting copy of a is skipped as a repeated id.
    deliver("agent_event", event("b", "s", said("during the read")));
    deliver("agent_event", event("a", "s", said("also in the page")));
    server.reply(server.calls("get_session_by_id")[0],
                 Answer::ok(page(QJsonArray{event("a", "s", said("a"))})));
    settle();
    EXPECT_THAT(idsOf(store->transcripts().at(key("s"))), ElementsAre("a", "b"));

    // A read that fails keeps nothing back: an event after it joins no later page.
    server.on("get_session_by_id", Answer::err("gone"));
    finish(store->load(key("t")));
    // The failed read has already removed its waiting list and no transcript is open, so c has
    // nowhere to go. The later page therefore yields d alone.
    deliver("agent_event", event("c", "t", said("after")));
    EXPECT_FALSE(store->transcripts().contains(key("t")));
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{event("d", "t", said("d"))})));
    finish(store->retryLoad(key("t")));
    EXPECT_THAT(idsOf(store->transcripts().at(key("t"))), ElementsAre("d"));
}

TEST_F(StoreTranscripts, EventsOfAnotherSessionInAPageAreDropped) {
    server.on("get_session_by_id",
              Answer::ok(page(
                  QJsonArray{event("a", "s", said("mine")), event("x", "other", said("not mine"))}, 30)));
    startConnected();
    finish(store->load(key("s")));
    EXPECT_THAT(idsOf(store->transcripts().at(key("s"))), ElementsAre("a"));

    // The cursor 30 from the first page is what lets loadOlder send a request at all. Of the older
    // page only b belongs to the session, and it goes in front of a.
    server.on("get_session_page", Answer::ok(page(QJsonArray{event("y", "other", said("older, not mine")),
                                                             event("b", "s", said("b"))})));
    finish(store->loadOlder(key("s")));
    EXPECT_THAT(idsOf(store->transcripts().at(key("s"))), ElementsAre("b", "a"));
}

TEST_F(StoreTranscripts, ReadArgumentsAskForTheLightFormOffTheHomeServerAndTheBotForm) {
    server.on("list_bots",
              Answer::ok(QJsonArray{QJsonObject{{"id", "b"}, {"name", "B"}, {"path", "/bots/b/"}}}));
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{item("chat", "completed", "2026-01-01T10:00:00Z", "/bots/b")}));
    // An empty page is still a page: it opens a transcript without events, unlike a null answer,
    // which is recorded as an error.
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{})));
    startConnected();
    // The bot must be known before the load, because the request's form is chosen when the read
    // starts.
    ASSERT_TRUE(store->bot(key("chat")).has_value());
    finish(store->load(key("chat")));
    EXPECT_EQ(server.calls("get_session_by_id").last().args.value("bot"), true);

    ScriptedServer other;
    other.on("list_session_index_items", Answer::ok(QJsonArray{}));
    other.on("get_session_by_id", Answer::ok(page(QJsonArray{})));
    const QUuid otherId = QUuid::createUuid();
    store->follow({{Server{otherId, "Studio", other.address(), true, std::nullopt}, other.address(), "t"}});
    ASSERT_TRUE(until([&] { return isUp(otherId); }));
    // This id differs from the home server's and the session is no bot's, which leaves the "lite"
    // form.
    finish(store->load(SessionKey{otherId, "r"}));
    ASSERT_EQ(other.calls("get_session_by_id").size(), 1);
    EXPECT_EQ(other.calls("get_session_by_id")[0].args.value("lite"), true);
}

TEST_F(StoreTranscripts, NullPageAndFailuresAreRecordedAndRetryReconnectsAtOnce) {
    server.on("get_session_by_id", Answer::null());
    startConnected();
    finish(store->load(key("s")));
    EXPECT_EQ(store->transcriptErrors().at(key("s")), "Session not found.");

    server.on("get_session_by_id", Answer::err("disk on fire"));
    // The link is up, so the retry reads straight away, and its failure overwrites the earlier
    // message under the same key.
    finish(store->retryLoad(key("s")));
    EXPECT_EQ(store->transcriptErrors().at(key("s")), "disk on fire");

    // While the link waits on its back-off, a retry connects at once; the failed session is read again.
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{event("a", "s", said("x"))})));
    server.dropConnections();
    ASSERT_TRUE(until([&] { return !isUp(homeId); }));
    // The server is down here, so this call finishes once it has asked the link to connect. The
    // transcript appears only later, which is why the next line polls for it.
    finish(store->retryLoad(key("s")));
    ASSERT_TRUE(until([&] { return store->transcripts().contains(key("s")); }));
    EXPECT_FALSE(store->transcriptErrors().contains(key("s")));  // the clock never moved: no back-off wait
}

TEST_F(StoreTranscripts, OlderPagesOneRequestAtATime) {
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{event("c", "s", said("c"))}, 30)));
    startConnected();
    finish(store->load(key("s")));
    server.on("get_session_page", Answer::hold());

    // The first call sets the loading mark before it awaits the reply, so the second one returns
    // at that mark.
    spawn([this]() -> QCoro::Task<> { co_await store->loadOlder(key("s")); });
    spawn([this]() -> QCoro::Task<> { co_await store->loadOlder(key("s")); });
    ASSERT_TRUE(until([&] { return server.calls("get_session_page").size() == 1; }));
    // Gives a wrongly sent second request time to show up; without it the count of one could pass
    // too early.
    settle();
    ASSERT_EQ(server.calls("get_session_page").size(), 1);
    EXPECT_EQ(server.calls("get_session_page")[0].args,
              (QJsonObject{{"sessionId", "s"}, {"before", 30}, {"turns", 16}}));
    EXPECT_TRUE(store->olderLoading().contains(key("s")));

    // The page overlaps the held c, which must not appear twice. It carries no cursor, so
    // olderBefore becomes empty and the next loadOlder ends before making a call.
    server.reply(server.calls("get_session_page")[0],
                 Answer::ok(page(QJsonArray{event("a", "s", said("a")), event("b", "s", said("b")),
                                            event("c", "s", said("c"))})));
    ASSERT_TRUE(until([&] { return !store->olderLoading().contains(key("s")); }));
    EXPECT_THAT(idsOf(store->transcripts().at(key("s"))), ElementsAre("a", "b", "c"));
    EXPECT_EQ(store->transcripts().at(key("s")).olderBefore, std::nullopt);

    finish(store->loadOlder(key("s")));  // nothing older: no call
    EXPECT_EQ(server.calls("get_session_page").size(), 1);

    // A failure is recorded and clears the in-flight mark so the user can try again.
    store->dropTranscripts(std::nullopt);
    // After the eviction a new first page is needed, and its cursor 9 makes another older request
    // possible.
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{event("z", "s", said("z"))}, 9)));
    finish(store->load(key("s")));
    server.on("get_session_page", Answer::err("gone"));
    finish(store->loadOlder(key("s")));
    EXPECT_EQ(store->olderErrors().at(key("s")), "gone");
    EXPECT_FALSE(store->olderLoading().contains(key("s")));
}

TEST_F(StoreTranscripts, EvictionKeepsOneAndDropsStaleReads) {
    // The same page answers both loads. What counts in this part is which transcripts exist, not
    // the events in them.
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{event("a", "x", said("a"))})));
    startConnected();
    finish(store->load(key("keep")));
    finish(store->load(key("other")));
    ASSERT_EQ(store->transcripts().size(), 2u);

    store->dropTranscripts(key("keep"));
    EXPECT_EQ(store->transcripts().size(), 1u);
    EXPECT_TRUE(store->transcripts().contains(key("keep")));
    EXPECT_EQ(store->serverRead(), SessionSet{key("keep")});

    // Reads in flight while the island hides: the kept session's lands, another's is thrown away.
    server.on("get_session_by_id", Answer::hold());
    spawn([this]() -> QCoro::Task<> { co_await store->load(key("b")); });
    // load would return at once for a transcript that is already open, so retryLoad is used to get
    // a second read of it under way.
    spawn([this]() -> QCoro::Task<> { co_await store->retryLoad(key("keep")); });
    // Two reads were finished above and two are now held, which makes four; mid(2) below skips the
    // finished pair.
    ASSERT_TRUE(until([&] { return server.calls("get_session_by_id").size() == 4; }));
    // Both reads started before this eviction. On landing each sees that the drop count changed,
    // and only the one whose key matches the kept session stores its page.
    store->dropTranscripts(key("keep"));
    for (const auto& call : server.calls("get_session_by_id").mid(2)) {
        // Each reply's event carries the session id of its own request, so it counts as that
        // session's event.
        server.reply(call,
                     Answer::ok(page(QJsonArray{event("n", call.args["sessionId"].toString(), said("n"))})));
    }
    settle();
    EXPECT_FALSE(store->transcripts().contains(key("b")));
    // A discarded read must not leave an error behind either.
    EXPECT_FALSE(store->transcriptErrors().contains(key("b")));
    EXPECT_THAT(idsOf(store->transcripts().at(key("keep"))), ElementsAre("n"));

    store->dropTranscripts(std::nullopt);
    EXPECT_TRUE(store->transcripts().empty());
    EXPECT_TRUE(store->serverRead().empty());
}

TEST_F(StoreTranscripts, WhileTheLinkIsDownALoadWaitsAndMakesNoCall) {
    server.staySilent();
    // The store is made without waiting for a connection, since the load has to meet a server that
    // is not up.
    makeStore();
    finish(store->load(key("s")));
    settle();
    EXPECT_TRUE(server.calls("get_session_by_id").isEmpty());
    finish(store->loadOlder(key("s")));  // no transcript: nothing
    EXPECT_TRUE(server.calls().isEmpty());

    // The link comes up: the waiting transcript is read then.
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{})));
    server.resetGreeting();
    // Moves the test clock on instead of really waiting, so that the link can try again.
    clock.advance(30s);
    ASSERT_TRUE(until([&] { return isUp(homeId); }));
    // Exactly one read: the load left only a waiting key, and the link coming up turned it into a
    // request.
    EXPECT_EQ(server.calls("get_session_by_id").size(), 1);
    EXPECT_TRUE(store->transcripts().contains(key("s")));
}

}  // namespace
}  // namespace island
