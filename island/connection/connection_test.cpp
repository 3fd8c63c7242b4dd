/*
 * Drives a `Connection` over a real loopback socket against a fake server in the same process,
 * with a clock that moves when a test advances it. The fixture records the states and events its
 * links report, and the tests compare these with what the server saw: handshakes, calls, pings,
 * close codes. Two kinds of progress must be kept apart: `pumpUntil` and `drainEvents` let socket
 * traffic happen, `clock.advance` fires timers. A typical test brings the link up, makes the
 * server or clock do something, pumps until the effect shows, and then checks. The last tests
 * check address normalisation and the sorting of failures without a link.
 */
#include "island/connection/connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

#include "island/connection/socket_failure.h"
#include "island/protocol/vorn_error.h"
#include "island/support/spawn.h"
#include "island/testing/fake_server.h"
#include "island/testing/pump.h"
#include "island/testing/web_socket_wire.h"

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace island {

// Found by GoogleTest through argument-dependent lookup, so it has to stand in `island` itself:
// inside the unnamed namespace below it would not be found, and failures would print the raw bytes
// of the struct.
void PrintTo(const Connection::Problem& problem, std::ostream* out) {
    // Indexed by the enum's value, so the names must keep the order of `Problem::Kind`. A kind
    // added in the middle there needs its name at the same place here.
    static const char* names[] = {"unreachable", "other",       "offline",   "auth",
                                  "serverOlder", "serverNewer", "badAddress"};
    *out << names[int(problem.kind)];
    if (!problem.text.empty()) *out << "(\"" << problem.text << "\")";
}

// Prints just the fields that mean something for the kind, such as "connecting(2)" or
// "failed(auth)". The time of a waiting state is a raw tick count, enough to compare two of them
// in a failure message.
void PrintTo(const Connection::State& state, std::ostream* out) {
    switch (state.kind) {
        case Connection::State::Kind::connecting:
            *out << "connecting(" << state.attempt << ")";
            break;
        case Connection::State::Kind::connected:
            *out << "connected";
            break;
        case Connection::State::Kind::failed:
            *out << "failed(";
            PrintTo(state.problem, out);
            *out << ")";
            break;
        case Connection::State::Kind::waiting:
            *out << "waiting(";
            PrintTo(state.problem, out);
            *out << ", until " << state.until.time_since_epoch().count() << ")";
            break;
    }
}

namespace {

using State = Connection::State;
using Problem = Connection::Problem;

// What became of one call: the reply's bytes or the error's message.
struct Outcome {
    // Both are empty while the call waits; the coroutine in `call` then sets one of them.
    std::optional<QByteArray> reply;
    std::optional<std::string> error;
    bool done() const { return reply || error; }
};

// Starts a call without waiting for it, so a test can act while the call is pending and look at
// the outcome later. An exception ends as text in `error` and does not leave the coroutine.
std::shared_ptr<Outcome> call(Connection& link, std::string cmd, JSON::Object args = {},
                              Duration timeout = Connection::defaultTimeout) {
    // Shared between the test and the coroutine, because either may finish first: a call that
    // still waits when the test's scope ends gets its error later and needs somewhere to write it.
    auto outcome = std::make_shared<Outcome>();
    // The link is held by reference, the command and arguments by value, since the coroutine goes
    // on after this function has returned.
    spawn([&link, outcome, cmd = std::move(cmd), args = std::move(args), timeout]() -> QCoro::Task<> {
        try {
            outcome->reply = co_await link.callRaw(cmd, args, timeout);
        } catch (const std::exception& error) {
            outcome->error = error.what();
        }
    });
    drainEvents();  // the call's request is written before the test goes on
    return outcome;
}

// Bytes that are no JSON object give an empty object, so a bad reply shows up as a failed
// comparison.
QJsonObject parse(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

class ConnectionTest : public testing::Test {
  protected:
    // Each link made here writes to the same `states` and `events`, which is why tests that make
    // several links in a loop clear `states` first.
    std::unique_ptr<Connection> make(const std::string& url, const std::string& token = "secret") {
        auto link = std::make_unique<Connection>(QUuid::createUuid(), url, token, clock);
        link->setOnState([this](const State& state) { states.push_back(state); });
        link->setOnEvent(
            [this](const std::string& name, const QByteArray& frame) { events.emplace_back(name, frame); });
        return link;
    }

    // Opens `link` and waits for the server's answer to bring it up.
    void connectNow() {
        link->connect();
        // A failed assertion here leaves this helper but not the test that called it; the test's
        // own checks then fail in turn.
        ASSERT_TRUE(pumpUntil([&] { return link->connected(); }));
    }

    // Looks at the latest state alone. It returns at once when that state already has the kind,
    // and it misses a state that was replaced before the condition was tested, so a test must
    // first cause the change it waits for.
    bool waitForState(State::Kind kind) {
        return pumpUntil([&] { return !states.empty() && states.back().kind == kind; });
    }

    // The order of these members matters. The link keeps a reference to the clock and its
    // callbacks write to the vectors, so it is declared last: it is built after them and destroyed
    // before them. Its initialiser also needs the server's address.
    ManualClock clock;
    FakeServer server;
    std::vector<State> states;
    std::vector<std::pair<std::string, QByteArray>> events;
    std::unique_ptr<Connection> link = make(server.address());
};

TEST_F(ConnectionTest, HandshakeCarriesTokenAndOnlyTheNamesThatAreSet) {
    struct Case {
        std::optional<std::string> client, via;
        QJsonObject expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, {{"v", 1}, {"token", "secret"}}},
        {"island", std::nullopt, {{"v", 1}, {"token", "secret"}, {"client", "island"}}},
        {"island", "mac mini", {{"v", 1}, {"token", "secret"}, {"client", "island"}, {"via", "mac mini"}}},
    };
    for (const Case& c : cases) {
        // A new server for each case, so that its list of handshakes starts empty.
        FakeServer fresh;
        auto one = make(fresh.address());
        one->setClient(c.client);
        one->setVia(c.via);
        one->connect();
        ASSERT_TRUE(pumpUntil([&] { return one->connected(); }));
        ASSERT_EQ(fresh.handshakes().size(), 1);
        // Compares the whole object, so a name that is not set must be absent: sending "client" as
        // null would fail the first case.
        EXPECT_EQ(fresh.handshakes()[0], c.expected);
    }
}

TEST_F(ConnectionTest, AnsweredHandshakeBringsTheLinkUpWithTheWelcome) {
    // "extra" is a key the test expects to be passed over, and "dev" is left out to see that it
    // then reads as unset.
    server.welcome({{"identity", "machine-7"}, {"version", "2.1"}, {"dictation", true}, {"extra", 1}});
    connectNow();
    EXPECT_THAT(states, ElementsAre(State::connecting(0), State::connected()));
    ASSERT_TRUE(link->welcome());
    EXPECT_EQ(link->welcome()->identity, "machine-7");
    EXPECT_EQ(link->welcome()->version, "2.1");
    EXPECT_EQ(link->welcome()->dictation, true);
    EXPECT_FALSE(link->welcome()->dev);
}

TEST_F(ConnectionTest, FirstFrameDecidesWhetherTheLinkComesUp) {
    struct Case {
        QByteArray first;
        bool up;
        bool welcome;
    };
    // A null "err" counts as no refusal. What decides is whether the frame's head can be read; an
    // unreadable welcome costs the link its `welcome()` but not its connection.
    const Case cases[] = {
        {"{}", true, true},                  // an empty welcome
        {R"({"identity":5})", true, false},  // a Head, but no readable Welcome: up, without one
        {R"({"err":null,"version":"1"})", true, true},
        {"not json", false, false},  // no Head: the link fails and retries
        {"[1,2]", false, false},
    };
    for (const Case& c : cases) {
        FakeServer fresh;
        fresh.greetRaw(c.first);
        states.clear();
        auto one = make(fresh.address());
        one->connect();
        // Two states make a finished attempt: connecting, then the outcome.
        ASSERT_TRUE(pumpUntil([&] { return states.size() == 2; })) << c.first.constData();
        if (c.up) {
            EXPECT_EQ(states.back(), State::connected()) << c.first.constData();
            EXPECT_EQ(one->welcome().has_value(), c.welcome) << c.first.constData();
        } else {
            EXPECT_EQ(states.back().kind, State::Kind::waiting) << c.first.constData();
            EXPECT_EQ(states.back().problem.kind, Problem::Kind::unreachable) << c.first.constData();
        }
    }
}

TEST_F(ConnectionTest, RefusalsEitherEndTheLinkOrRetry) {
    struct Case {
        QJsonValue err;
        State expected;
    };
    // The refusal texts are matched with their case, so "wrong token" ends the link while "Wrong
    // token" is an ordinary refusal and is retried. An "err" that is not a string is carried as
    // its JSON text.
    const Case cases[] = {
        {"wrong token", State::failed(Problem::auth())},
        {"client speaks serve protocol 3; update the Vorn app", State::failed(Problem::serverNewer())},
        {"serve protocol 1 is no longer supported", State::failed(Problem::serverOlder())},
        {"Wrong token", State::waiting(Problem::other("Wrong token"), {})},
        {"server busy", State::waiting(Problem::other("server busy"), {})},
        {QJsonObject{{"code", 5}}, State::waiting(Problem::other(R"({"code":5})"), {})},
    };
    for (const Case& c : cases) {
        FakeServer fresh;
        fresh.refuse(c.err);
        states.clear();
        auto one = make(fresh.address());
        one->connect();
        ASSERT_TRUE(pumpUntil([&] { return states.size() == 2; }));
        State expected = c.expected;
        // The table cannot know the time, so the deadline is filled in here. The clock has not
        // moved since the failure, which makes it exactly the first wait of 1 s.
        if (expected.kind == State::Kind::waiting) expected.until = clock.now() + 1s;
        EXPECT_EQ(states.back(), expected);
        EXPECT_EQ(one->stopped(), expected.kind == State::Kind::failed);

        // Only the retried refusals come back, after the first wait.
        clock.advance(1s);
        ASSERT_TRUE(pumpUntil(
            [&] { return fresh.handshakes().size() == (c.expected.kind == State::Kind::failed ? 1 : 2); }));
        // Twice the longest wait of 30 s: a retry that was still planned for a failed link would
        // show up as a second handshake or as a pending timer.
        clock.advance(60s);
        drainEvents();
        if (c.expected.kind == State::Kind::failed) {
            EXPECT_EQ(fresh.handshakes().size(), 1);
            EXPECT_EQ(clock.pendingTimers(), 0);
        }
    }
}

TEST_F(ConnectionTest, StoppedLinkComesBackOnlyThroughConnect) {
    server.refuse("wrong token");
    link->connect();
    ASSERT_TRUE(waitForState(State::Kind::failed));
    // From here on the server would accept the link, so what keeps it down is the link's own
    // refusal to retry.
    server.resetGreeting();
    clock.advance(120s);
    EXPECT_EQ(server.handshakes().size(), 1);
    connectNow();
    EXPECT_FALSE(link->stopped());
}

TEST_F(ConnectionTest, UnansweredConnectIsAbandonedAfterTwelveSecondsAndRetried) {
    server.staySilent();
    link->connect();
    // Pumping does not move the manual clock, so however long the socket takes to open, the 12 s
    // still count in full from `connect()`.
    ASSERT_TRUE(pumpUntil([&] { return server.handshakes().size() == 1; }));
    // One millisecond short of the limit and then the last one: the pair of steps pins the time
    // exactly. Other timer tests here work the same way.
    clock.advance(12s - 1ms);
    EXPECT_THAT(states, ElementsAre(State::connecting(0)));
    clock.advance(1ms);
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states[1].kind, State::Kind::waiting);
    EXPECT_EQ(states[1].problem.kind, Problem::Kind::unreachable);
    EXPECT_EQ(states[1].until, clock.now() + 1s);
    // The island says it is going away.
    ASSERT_TRUE(pumpUntil([&] { return !server.closeCodes().isEmpty(); }));
    EXPECT_EQ(server.closeCodes(), QList<int>{1001});

    clock.advance(1s);
    EXPECT_EQ(states.back(), State::connecting(1));
    ASSERT_TRUE(pumpUntil([&] { return server.handshakes().size() == 2; }));
}

TEST_F(ConnectionTest, ReconnectWaitsDoubleUpToThirtySecondsAndResetAfterAnAnsweredHandshake) {
    server.refuse("busy");
    link->connect();
    // Doubling 16 s would give 32 s, which the limit cuts to 30 s; the second 30 s shows that the
    // wait stays there.
    const std::vector<Duration> waits = {1s, 2s, 4s, 8s, 16s, 30s, 30s};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        ASSERT_TRUE(waitForState(State::Kind::waiting));
        EXPECT_EQ(states.back().until, clock.now() + waits[i]) << "wait " << i;
        // The index of the next state to be reported. Advancing the clock may report more than one
        // state, so the test reads this place and not the last one.
        const std::size_t next = states.size();
        clock.advance(waits[i] - 1ms);
        EXPECT_EQ(states.size(), next);
        clock.advance(1ms);
        ASSERT_GT(states.size(), next);
        // The attempt counts the failures so far: after the third wait, of 4 s, `i` is 2 and the
        // link reports connecting(3).
        EXPECT_EQ(states[next], State::connecting(int(i) + 1));
    }

    // An answered handshake sets the wait back to 1 s and the attempt to 0.
    ASSERT_TRUE(waitForState(State::Kind::waiting));
    server.resetGreeting();
    // The loop has used up seven waits; this one ends the eighth, again 30 s long.
    clock.advance(30s);
    ASSERT_TRUE(waitForState(State::Kind::connected));
    server.dropConnections();
    ASSERT_TRUE(waitForState(State::Kind::waiting));
    EXPECT_EQ(states.back().until, clock.now() + 1s);
    EXPECT_EQ(states.back().problem.kind, Problem::Kind::unreachable);
    const std::size_t next = states.size();
    clock.advance(1s);
    ASSERT_GT(states.size(), next);
    // Eight refusals came before the link was up, so without the reset this would be
    // connecting(9).
    EXPECT_EQ(states[next], State::connecting(1));
}

TEST_F(ConnectionTest, ServerThatDropsEachLinkRightAfterItsHandshakeIsRetriedAfterOneSecondEachTime) {
    connectNow();
    EXPECT_EQ(link->upSince(), clock.now());
    // Without a reset after each answered handshake the waits would double, and the fifth drop
    // would be followed by 16 s.
    for (int drop = 0; drop < 5; ++drop) {
        server.dropConnections();
        ASSERT_TRUE(waitForState(State::Kind::waiting)) << "drop " << drop;
        EXPECT_FALSE(link->upSince());
        EXPECT_EQ(states.back().until, clock.now() + 1s) << "drop " << drop;
        const std::size_t next = states.size();
        clock.advance(1s - 1ms);
        EXPECT_EQ(states.size(), next) << "drop " << drop;
        clock.advance(1ms);
        ASSERT_GT(states.size(), next);
        EXPECT_EQ(states[next], State::connecting(1)) << "drop " << drop;
        ASSERT_TRUE(waitForState(State::Kind::connected));
    }
}

TEST_F(ConnectionTest, CallSendsNumberedRequestAndAnswersTheWholeReplyFrame) {
    server.on("list_projects", FakeServer::Answer::ok(QJsonArray{"a", "b"}));
    server.on("get_session_by_id", FakeServer::Answer::null());
    server.on("send_msg", FakeServer::Answer::err("Session not found."));
    connectNow();

    // Each `call` drains the event loop before it returns, so the requests go out in this order
    // and get the ids 1, 2 and 3.
    auto projects = call(*link, "list_projects");
    auto session = call(*link, "get_session_by_id", {{"sessionId", "s1"}, {"turns", 8}});
    auto send = call(*link, "send_msg", {{"text", "hi"}, {"fast", true}});
    ASSERT_TRUE(pumpUntil([&] { return projects->done() && session->done() && send->done(); }));

    ASSERT_EQ(server.calls().size(), 3);
    EXPECT_EQ(server.calls()[0].id, 1);
    EXPECT_EQ(server.calls()[0].args, QJsonObject{});
    EXPECT_EQ(server.calls()[1].id, 2);
    EXPECT_EQ(server.calls()[1].args, (QJsonObject{{"sessionId", "s1"}, {"turns", 8}}));
    // Reads the raw frame, because the parsed object does not show how the number was written: as
    // bare digits, with no blank after the colon.
    EXPECT_TRUE(server.calls()[1].frame.contains(R"("turns":8)"));
    EXPECT_EQ(server.calls()[2].cmd, "send_msg");

    EXPECT_EQ(parse(*projects->reply), (QJsonObject{{"id", 1}, {"ok", QJsonArray{"a", "b"}}}));
    EXPECT_EQ(parse(*session->reply), (QJsonObject{{"id", 2}, {"ok", QJsonValue::Null}}));
    // A server's "err" does not fail the call: decodeReply reads it.
    EXPECT_EQ(parse(*send->reply), (QJsonObject{{"id", 3}, {"err", "Session not found."}}));
}

TEST_F(ConnectionTest, RepliesFindTheirCallByIdWhateverElseTheyCarry) {
    server.on("late", FakeServer::Answer::ok("wrong").withId(999));  // an id never issued
    server.on("twice", FakeServer::Answer::ok(2).times(2));
    server.on("both", FakeServer::Answer::ok(3).with("event", "session_changed"));
    connectNow();

    auto late = call(*link, "late");
    auto twice = call(*link, "twice");
    auto both = call(*link, "both");
    // "late" is left out on purpose: its only answer so far carries the id 999, which belongs to
    // no call, so waiting for it would not end.
    ASSERT_TRUE(pumpUntil([&] { return twice->done() && both->done(); }));
    EXPECT_EQ(parse(*twice->reply).value("ok"), 2);
    EXPECT_EQ(parse(*both->reply).value("ok"), 3);
    EXPECT_TRUE(events.empty());  // a frame with an "id" is a reply, never an event

    // The stray and the duplicate were dropped; the waiting call still gets its own answer.
    EXPECT_FALSE(late->done());
    // Answers the first request again, this time under its own id, to show that the stray reply
    // did not use up the waiting call.
    server.reply(server.calls("late")[0], FakeServer::Answer::ok("right"));
    ASSERT_TRUE(pumpUntil([&] { return late->done(); }));
    EXPECT_EQ(parse(*late->reply).value("ok"), "right");
    EXPECT_TRUE(link->connected());
}

TEST_F(ConnectionTest, CallTimesOutAndItsLateReplyIsDropped) {
    connectNow();
    auto slow = call(*link, "send_msg", {}, 5s);
    ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 1; }));
    clock.advance(5s - 1ms);
    EXPECT_FALSE(slow->done());
    clock.advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return slow->done(); }));
    EXPECT_EQ(slow->error, "The server took too long to answer send_msg");

    // The late reply is sent ahead of the next call's answer on the same socket, so once that
    // answer is in, the late one has been read and dropped.
    server.reply(server.calls()[0], FakeServer::Answer::ok(1));
    server.on("ping_me", FakeServer::Answer::ok("pong"));
    auto next = call(*link, "ping_me");
    ASSERT_TRUE(pumpUntil([&] { return next->done(); }));
    EXPECT_EQ(parse(*next->reply).value("ok"), "pong");
    EXPECT_EQ(parse(*next->reply).value("id"), 2);  // ids are never reused
    EXPECT_EQ(clock.pendingTimers(), 1);            // only the ping remains
}

TEST_F(ConnectionTest, CallsFailAtOnceWhenTheLinkIsNotUp) {
    // The link has not been connected at all here; further down the same error is expected between
    // two attempts.
    auto before = call(*link, "list_projects");
    ASSERT_TRUE(pumpUntil([&] { return before->done(); }));
    EXPECT_EQ(before->error, "Not connected");

    server.refuse("busy");
    link->connect();
    ASSERT_TRUE(waitForState(State::Kind::waiting));
    auto waiting = call(*link, "list_projects");
    ASSERT_TRUE(pumpUntil([&] { return waiting->done(); }));
    EXPECT_EQ(waiting->error, "Not connected");
    EXPECT_TRUE(server.calls().isEmpty());
}

TEST_F(ConnectionTest, CallsBeyondTheMostThatMayWaitFailAtOnceUntilOneIsAnswered) {
    connectNow();
    std::vector<std::shared_ptr<Outcome>> held;
    // No answer is set for this command, so the server holds the calls and all 256 places stay
    // taken.
    for (std::size_t n = 0; n < Connection::mostWaiting; ++n) held.push_back(call(*link, "list_bots"));
    ASSERT_TRUE(pumpUntil([&] { return std::size_t(server.calls().size()) == Connection::mostWaiting; }));
    auto refused = call(*link, "list_bots");
    ASSERT_TRUE(pumpUntil([&] { return refused->done(); }));
    EXPECT_EQ(refused->error, "Too many calls are waiting for the server");
    EXPECT_EQ(std::size_t(server.calls().size()), Connection::mostWaiting);  // never sent

    server.reply(server.calls().first(), FakeServer::Answer::ok(QJsonArray{}));
    ASSERT_TRUE(pumpUntil([&] { return held.front()->done(); }));
    auto next = call(*link, "list_bots");
    // The count is 257: the 256 held calls and this one, which took the place the single reply
    // freed. The refused call is not among them.
    ASSERT_TRUE(pumpUntil([&] { return std::size_t(server.calls().size()) == Connection::mostWaiting + 1; }));
    EXPECT_FALSE(next->done());
    EXPECT_TRUE(link->connected());
}

TEST_F(ConnectionTest, StopFailsEveryWaitingCallAndReportsNothing) {
    connectNow();
    auto a = call(*link, "a"), b = call(*link, "b"), c = call(*link, "c");
    ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 3; }));
    // A copy to compare with after `stop()`, which must add nothing to the list.
    const auto reported = states;
    link->stop();
    ASSERT_TRUE(pumpUntil([&] { return a->done() && b->done() && c->done(); }));
    for (const auto& outcome : {a, b, c}) EXPECT_EQ(outcome->error, "Disconnected");
    EXPECT_FALSE(link->connected());
    EXPECT_EQ(states, reported);
    ASSERT_TRUE(pumpUntil([&] { return !server.closeCodes().isEmpty(); }));
    EXPECT_EQ(server.closeCodes(), QList<int>{1001});
    // Longer than the ping period, the longest retry wait and the default call time-out, so
    // anything still scheduled would have fired.
    clock.advance(10min);
    EXPECT_EQ(server.links(), 1);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(ConnectionTest, ReconnectingOrLosingTheSocketFailsWaitingCalls) {
    connectNow();
    auto first = call(*link, "a");
    link->connect();
    ASSERT_TRUE(pumpUntil([&] { return first->done(); }));
    EXPECT_EQ(first->error, "Reconnecting");

    ASSERT_TRUE(waitForState(State::Kind::connected));
    auto second = call(*link, "b");
    // Counts the first link's call "a" as well, since the server keeps its list across
    // connections.
    ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 2; }));
    server.dropConnections();
    ASSERT_TRUE(pumpUntil([&] { return second->done(); }));
    ASSERT_TRUE(second->error);
    // This text comes from the socket, so the test asks only that there is one. The next check
    // wants the same text in the reported state: callers and `onState` are told the same reason.
    EXPECT_FALSE(second->error->empty());
    EXPECT_EQ(states.back(), State::waiting(Problem::unreachable(*second->error), clock.now() + 1s));
}

TEST_F(ConnectionTest, DestroyingTheLinkFailsWaitingCalls) {
    connectNow();
    auto pending = call(*link, "a");
    ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 1; }));
    // The outcome lives apart from the link, so it can still be read after the link is gone. The
    // fixture's `link` is null from here on.
    link.reset();
    ASSERT_TRUE(pumpUntil([&] { return pending->done(); }));
    EXPECT_EQ(pending->error, "Disconnected");
    // The island says it is going away.
    ASSERT_TRUE(pumpUntil([&] { return !server.closeCodes().isEmpty(); }));
    EXPECT_EQ(server.closeCodes(), QList<int>{1001});
}

TEST_F(ConnectionTest, SecondConnectSilencesTheFirstSocket) {
    link->connect();
    // No event runs between the two calls, so the first socket is dropped before it can send its
    // handshake. That is why two connecting states go with a single handshake.
    link->connect();
    ASSERT_TRUE(waitForState(State::Kind::connected));
    drainEvents();
    EXPECT_THAT(states, ElementsAre(State::connecting(0), State::connecting(0), State::connected()));
    EXPECT_EQ(server.handshakes().size(), 1);
    // 13 s lies past the 12 s watchdog and before the first ping at 25 s, so nothing else can
    // interfere.
    clock.advance(13s);  // the first socket's watchdog is gone too
    EXPECT_TRUE(link->connected());
}

TEST_F(ConnectionTest, MessageOfAnUnknownKindFailsWaitingCallsAndTheLinkRetries) {
    connectNow();
    auto pending = call(*link, "a");
    ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 1; }));
    // 0x3 is a reserved opcode in the WebSocket protocol, hence the cast. The failure is reported
    // as `other`, where a lost or silent socket gives `unreachable`.
    server.sendFrame(static_cast<FakePeer::Opcode>(0x3), "?");
    ASSERT_TRUE(pumpUntil([&] { return pending->done(); }));
    EXPECT_EQ(pending->error, "Unreadable frame");
    ASSERT_TRUE(waitForState(State::Kind::waiting));
    EXPECT_EQ(states.back(), State::waiting(Problem::other("Unreadable frame"), clock.now() + 1s));
}

TEST_F(ConnectionTest, EventsArriveInOrderAndStrayFramesLeaveTheLinkUp) {
    connectNow();
    server.push("session_changed", QJsonObject{{"id", "s1"}});
    // The same kind of text as a first frame would fail the link; once the handshake is answered,
    // an unreadable frame is merely dropped.
    server.sendText("not json at all");
    server.sendText(R"({"payload":{}})");         // neither id nor event
    server.sendText(R"({"id":"seven","ok":1})");  // an id that is no number: no Head
    server.sendBinary(R"({"event":"agent_event","payload":{"n":2}})");
    server.push("live_state", QJsonObject{{"n", 3}});
    // The last event was sent after all the stray frames, so its arrival shows that they have been
    // read. The binary frame counts among the three: it is handled like a text one.
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].first, "session_changed");
    // The callback gets the whole frame with its "event" key, not just the payload.
    EXPECT_EQ(parse(events[0].second),
              (QJsonObject{{"event", "session_changed"}, {"payload", QJsonObject{{"id", "s1"}}}}));
    EXPECT_EQ(events[1].first, "agent_event");
    EXPECT_EQ(events[2].first, "live_state");
    EXPECT_TRUE(link->connected());
    EXPECT_THAT(states, ElementsAre(State::connecting(0), State::connected()));
}

TEST_F(ConnectionTest, MessagesUpToSixtyFourMebibytesAreAccepted) {
    connectNow();
    const QByteArray head = R"({"event":"big","payload":")";
    const QByteArray tail = R"("})";
    // The filler makes the total come out exactly: 26 bytes of head and 2 of tail leave 67,108,836
    // of the 67,108,864 allowed.
    QByteArray largest =
        head + QByteArray(Connection::largestMessage - head.size() - tail.size(), 'x') + tail;
    server.sendText(largest);
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0].second.size(), Connection::largestMessage);
    largest.clear();
    // Besides freeing 64 MiB, this makes the closing check on `events` speak for the oversized
    // message alone.
    events.clear();

    // One byte more and the link fails, and retries.
    server.sendText(head + QByteArray(Connection::largestMessage - head.size() - tail.size() + 1, 'x') +
                    tail);
    ASSERT_TRUE(waitForState(State::Kind::waiting));
    EXPECT_EQ(states.back().problem.kind, Problem::Kind::unreachable);
    EXPECT_TRUE(events.empty());
}

TEST_F(ConnectionTest, PingsEveryTwentyFiveSecondsAndStaysUpWhileAnswered) {
    connectNow();
    clock.advance(25s - 1ms);
    drainEvents();
    EXPECT_EQ(server.pings(), 0);
    clock.advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return server.pings() == 1; }));
    // The fifth ping comes 125 s after the link went up, several times the silence that would
    // break it, so the answers must be what keeps it up.
    for (int n = 2; n <= 5; ++n) {
        clock.advance(25s);
        ASSERT_TRUE(pumpUntil([&] { return server.pings() == n; }));
    }
    EXPECT_TRUE(link->connected());
    EXPECT_THAT(states, ElementsAre(State::connecting(0), State::connected()));
}

TEST_F(ConnectionTest, ServerThatStopsAnsweringIsABrokenLinkAndIsRetried) {
    connectNow();
    // The link breaks 75 s after it came up, so the default time-out of 60 s would end the call
    // first and hide the error this test is about.
    auto pending = call(*link, "send_msg", {}, 180s);
    ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 1; }));
    server.answerPings(false);
    clock.advance(25s);
    ASSERT_TRUE(pumpUntil([&] { return server.pings() == 1; }));
    // Any frame shows the link alive, pong or not.
    server.push("session_changed", QJsonObject{});
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
    // At 50 s: no pong came for the ping at 25 s, but the event did, and that is enough to keep
    // the link for another period.
    clock.advance(25s);
    ASSERT_TRUE(pumpUntil([&] { return server.pings() == 2; }));
    EXPECT_TRUE(link->connected());

    // A whole ping period with nothing at all: the link is dead, long before the call's time-out.
    clock.advance(25s);
    ASSERT_TRUE(pumpUntil([&] { return pending->done(); }));
    EXPECT_EQ(pending->error, "The server stopped answering");
    EXPECT_EQ(states.back(),
              State::waiting(Problem::unreachable("The server stopped answering"), clock.now() + 1s));
    EXPECT_FALSE(link->connected());
    clock.advance(1s);
    ASSERT_TRUE(waitForState(State::Kind::connected));
    EXPECT_EQ(server.links(), 2);
}

TEST_F(ConnectionTest, MessageThatNeverCompletesWithinAPingPeriodIsSilence) {
    connectNow();
    server.answerPings(false);
    // A text message announced at a mebibyte, of which a few bytes arrive every few seconds.
    server.sendRaw(serverFrameHeader(0x81, 1 << 20) + QByteArray(16, 'x'));
    drainEvents();
    // The first bytes arrived before this ping, so what is judged is the trickle that follows it.
    clock.advance(25s);
    ASSERT_TRUE(pumpUntil([&] { return server.pings() == 1; }));
    // Four steps of 5 s bring the clock to 20 s after the ping, with 80 bytes of the announced
    // 1,048,576 received. The last 5 s complete the period, and the link breaks although bytes
    // kept coming.
    for (int step = 0; step < 4; ++step) {
        server.sendRaw(QByteArray(16, 'x'));
        drainEvents();
        clock.advance(5s);
    }
    EXPECT_TRUE(link->connected());
    clock.advance(5s);
    ASSERT_TRUE(waitForState(State::Kind::waiting));
    EXPECT_EQ(states.back(),
              State::waiting(Problem::unreachable("The server stopped answering"), clock.now() + 1s));
}

TEST_F(ConnectionTest, RefreshReadsAddressAndTokenBeforeEveryConnect) {
    // Another server with another token: reaching it proves the new address was used, and being
    // let in proves the new token was.
    FakeServer other;
    other.requireToken("fresh");
    std::optional<Connection::Address> answer = Connection::Address{other.address(), "fresh"};
    // Captured by reference, so changing `answer` later changes what the next connect reads.
    link->setRefresh([&] { return answer; });
    connectNow();
    EXPECT_EQ(other.handshakes().size(), 1);
    EXPECT_EQ(server.handshakes().size(), 0);

    answer.reset();  // nothing read: the last address and token stay
    connectNow();
    EXPECT_EQ(link->url(), other.address());
    EXPECT_EQ(link->token(), "fresh");
    EXPECT_EQ(other.handshakes().size(), 2);
}

TEST_F(ConnectionTest, UnusableAddressFailsAtOnceWithoutOpeningAnything) {
    // In turn: nothing, blanks that trim to nothing, two schemes without a host, and a host with a
    // blank in it.
    for (const char* url : {"", "   ", "ws://", "http://", "ws://exa mple.com"}) {
        states.clear();
        auto one = make(url);
        one->connect();
        // Exactly one state: the address is checked before the link reports that it is connecting.
        // With no refresh set there is nothing to read again, so it gives up.
        EXPECT_THAT(states, ElementsAre(State::failed(Problem::badAddress()))) << url;
        EXPECT_TRUE(one->stopped());
    }
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(ConnectionTest, AddressThatIsReadAnewIsReadAgainUntilItFormsOne) {
    std::optional<Connection::Address> answer;  // the files form no address yet
    int reads = 0;
    // Replaces the fixture's link with one whose own address is unusable too; otherwise an empty
    // answer would fall back on the server's address and connect.
    link = make("");
    link->setRefresh([&] {
        ++reads;
        return answer;
    });
    link->connect();
    EXPECT_EQ(states.back(), State::waiting(Problem::badAddress(), clock.now() + Connection::addressRetry));
    EXPECT_FALSE(link->stopped());
    clock.advance(Connection::addressRetry);
    // One read in `connect()` and one when the wait of 2 s ended. The third, after the files are
    // there, brings the link up.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(states.back().problem, Problem::badAddress());

    answer = Connection::Address{server.address(), "secret"};
    clock.advance(Connection::addressRetry);
    ASSERT_TRUE(waitForState(State::Kind::connected));
    EXPECT_EQ(reads, 3);

    // An unusable address that the refresh does answer is the stored address's fault: the link gives up.
    answer = Connection::Address{"ws://", "secret"};
    link->connect();
    EXPECT_EQ(states.back(), State::failed(Problem::badAddress()));
    EXPECT_TRUE(link->stopped());
}

TEST_F(ConnectionTest, StaleRetryAfterStopDoesNothing) {
    server.refuse("busy");
    link->connect();
    ASSERT_TRUE(waitForState(State::Kind::waiting));
    const auto reported = states;
    link->stop();
    // The retry was due after 1 s; had it survived `stop()`, a second handshake or a new state
    // would show.
    clock.advance(5min);
    drainEvents();
    EXPECT_EQ(states, reported);
    EXPECT_EQ(server.handshakes().size(), 1);
}

TEST(SocketUrlTest, NormalisesStoredAddresses) {
    struct Case {
        std::string text;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"127.0.0.1:4000", "ws://127.0.0.1:4000"},
        {"http://127.0.0.1:4000", "ws://127.0.0.1:4000"},
        {"https://127.0.0.1", "wss://127.0.0.1"},
        {"wss://127.0.0.1", "wss://127.0.0.1"},
        {"ws://host:9/base/", "ws://host:9/base/"},
        {" \t127.0.0.1:4000\t ", "ws://127.0.0.1:4000"},
        {"  https://127.0.0.1 ", "wss://127.0.0.1"},
        {"", std::nullopt},
        {"ws://", std::nullopt},
        {"127.0.0.1:4000\n", std::nullopt},  // line ends are not trimmed
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = socketURL(c.text);
        ASSERT_EQ(url.has_value(), c.expected.has_value()) << c.text;
        if (url) {
            EXPECT_EQ(url->toString(), *c.expected) << c.text;
        }
    }
    // The scheme test is case-sensitive: capitals get "ws://" in front like any other text.
    const std::optional<QUrl> capitals = socketURL("HTTP://127.0.0.1:4000");
    if (capitals) {
        EXPECT_TRUE(capitals->toString().startsWith("ws://")) << capitals->toString().toStdString();
    }
}

// The token text must match exactly, so one extra "!" makes it an ordinary refusal. A text about
// the serve protocol means a newer server when it asks to update the app and an older one
// otherwise. A network error becomes `offline` and loses its text; an exception of no special type
// becomes `unreachable` and keeps it.
TEST(ProblemTest, ReadsTheRefusalTextsAndTheSocketsKind) {
    EXPECT_EQ(Problem::of(VornError("wrong token")), Problem::auth());
    EXPECT_EQ(Problem::of(VornError("wrong token!")), Problem::other("wrong token!"));
    EXPECT_EQ(Problem::of(VornError("needs serve protocol 2")), Problem::serverOlder());
    EXPECT_EQ(Problem::of(VornError("serve protocol 4: update the Vorn app")), Problem::serverNewer());
    EXPECT_EQ(Problem::of(SocketFailure(QAbstractSocket::NetworkError, "Network unreachable")),
              Problem::offline());
    EXPECT_EQ(Problem::of(SocketFailure(QAbstractSocket::ConnectionRefusedError, "Connection refused")),
              Problem::unreachable("Connection refused"));
    EXPECT_EQ(Problem::of(std::runtime_error("bad frame")), Problem::unreachable("bad frame"));
}

}  // namespace
}  // namespace island
