// Ask cards: their order, the card shown, announcing new asks, dismissing, and answering them so that an
// answer is never lost: the card stays until the server took it and comes back, saying why, when it did not.
#include "island/composer/composer_fixture.h"

using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace island {
namespace {

using testing_store::event;
using testing_store::permission;

QJsonObject questions(const QString& requestId) {
    return {{"type", "questions_asked"},
            {"requestId", requestId},
            {"questions", QJsonArray{QJsonObject{
                              {"question", "Which?"}, {"multiSelect", false}, {"options", QJsonArray{}}}}}};
}

QJsonObject choices(const QString& requestId, const QJsonArray& options) {
    auto request = permission(requestId);
    request.insert("options", options);
    return request;
}

QJsonObject option(const QString& id, const QString& behavior, std::optional<QString> kind = {}) {
    QJsonObject o{{"id", id}, {"label", id}, {"behavior", behavior}};
    if (kind) o.insert("kind", *kind);
    return o;
}

class ComposerAsks : public ComposerTest {
  protected:
    int pills = 0;

    void SetUp() override {
        ComposerTest::SetUp();
        // Asks show only for sessions the index lists.
        QJsonArray sessions;
        for (const char* id : {"a", "b", "c", "d", "s", "t", "s0", "s1", "s2", "s3", "s4", "s5"})
            sessions.push_back(session(id, 1h));
        start(sessions);
        composer->pillChanged = [this] { ++pills; };
        composer->pick(Target::of(key("typing-target")));
    }

    void ask(const QString& eventId, const QString& session, const QJsonObject& payload) {
        deliver("agent_event", event(eventId, session, payload));
    }

    std::vector<std::string> attentionIds() const {
        std::vector<std::string> ids;
        for (const auto& k : composer->attention()) ids.push_back(k.id);
        return ids;
    }

    std::string shownRequest() const {
        const auto card = composer->ask();
        return card ? *requestId(card->event) : "";
    }

    std::vector<Cue> played() const { return sounds.played; }
};

TEST_F(ComposerAsks, CardsComeInTheOrderTheirAsksArrived) {
    ask("e1", "b", permission("r1"));
    ask("e2", "a", permission("r2"));
    EXPECT_THAT(attentionIds(), ElementsAre("b", "a"));  // first come, whatever the ids
    ask("e3", "a", permission("r3"));
    ask("e4", "b", permission("r4"));
    EXPECT_THAT(attentionIds(), ElementsAre("b", "a"));  // a session's place is its earliest ask
    EXPECT_EQ(shownRequest(), "r1");

    // Asks that appear together are ordered by session id.
    server.push("agent_event", event("e5", "d", permission("r5")));
    server.push("agent_event", event("e6", "c", permission("r6")));
    settle();
    EXPECT_THAT(attentionIds(), ElementsAre("b", "a", "c", "d"));

    // The chosen tab wins while it has a card; answering a session's first ask shows its next one.
    composer->asksPart().setAskTab(key("a"));
    EXPECT_EQ(shownRequest(), "r2");
    ask("x", "a", QJsonObject{{"type", "permission_decided"}, {"requestId", "r2"}});
    EXPECT_EQ(shownRequest(), "r3");
}

TEST_F(ComposerAsks, AsksForSessionsTheIndexDoesNotListChangeNothingOnScreen) {
    composer->setShown(true);
    composer->opened();
    // More than the Store keeps for unknown sessions, so it sweeps them away more than once meanwhile.
    for (int n = 0; n < 600; ++n)
        ask(QString("f%1").arg(n), QString("nowhere-%1").arg(n), permission(QString("q%1").arg(n)));
    settle();
    EXPECT_TRUE(attentionIds().empty());
    EXPECT_FALSE(composer->ask());
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(played().empty());
    EXPECT_FALSE(composer->asksPart().glowing());

    // A listed session's ask still shows among them.
    ask("e1", "a", permission("r1"));
    settle();
    EXPECT_THAT(attentionIds(), ElementsAre("a"));
}

TEST_F(ComposerAsks, DismissedCardsStayAwayUntilAnyNewAsk) {
    ask("e1", "a", permission("r1"));
    ask("e2", "b", permission("r2"));
    composer->dismissAsks(key("a"));
    EXPECT_THAT(attentionIds(), ElementsAre("b"));
    EXPECT_EQ(hides, 0);
    composer->dismissAsks(std::nullopt);
    EXPECT_TRUE(attentionIds().empty());
    EXPECT_EQ(hides, 1);  // the last card went and the user was idle
    ask("e3", "c", permission("r3"));
    EXPECT_THAT(attentionIds(), ElementsAre("a", "b", "c"));
}

TEST_F(ComposerAsks, ANewAskIsAnnouncedOnlyWhereTheUserIsNotBusy) {
    struct Case {
        const char* what;
        bool shown;
        std::function<void(Composer&)> busy;
        bool inFront;
        bool sound;
        bool held;
    };
    const std::vector<Case> cases{
        {"hidden", false, [](Composer&) {}, false, true, false},
        {"hidden, app in front", false, [](Composer&) {}, true, false, false},
        {"shown, idle", true, [](Composer&) {}, false, false, false},
        {"shown, typing", true, [](Composer& c) { c.setTyping("hi"); }, false, false, true},
        {"shown, list open", true, [](Composer& c) { c.targetsPart().setListShown(true); }, false, false,
         true},
        {"shown, menu open", true, [](Composer& c) { c.picksPart().setOpenMenu(MenuID::model); }, false,
         false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        makeComposer();
        composer->setShown(c.shown);
        c.busy(*composer);
        composer->vornInFront = [&c] { return c.inFront; };
        sounds.played.clear();
        ask(QString("e%1").arg(n), QString("s%1").arg(n), permission(QString("r%1").arg(n)));
        ++n;
        EXPECT_EQ(!played().empty(), c.sound) << c.what;
        EXPECT_EQ(composer->asksPart().glowing(), !c.shown) << c.what;
        // What was held back is announced when the island hides.
        composer->setShown(false);
        EXPECT_EQ(played().size(), (c.sound || c.held) ? 1u : 0u) << c.what;
    }
    clock.advance(2s);
    settle();
    EXPECT_FALSE(composer->asksPart().glowing());
}

// The cue held back while the user typed plays when the card first shows, once, and not again on hiding.
TEST_F(ComposerAsks, AHeldCuePlaysWhenTheCardFirstShows) {
    for (const bool inFront : {false, true}) {
        makeComposer();
        composer->vornInFront = [inFront] { return inFront; };
        composer->setShown(true);
        composer->setTyping("hi");
        sounds.played.clear();
        ask(inFront ? "e2" : "e1", inFront ? "t" : "s", permission(inFront ? "r2" : "r1"));
        EXPECT_TRUE(played().empty());
        composer->setTyping("");
        composer->askCardShown();
        EXPECT_EQ(played(), inFront ? std::vector<Cue>{} : std::vector<Cue>{Cue::done}) << inFront;
        composer->askCardShown();
        composer->setShown(false);
        EXPECT_EQ(played().size(), inFront ? 0u : 1u) << "played once, not again on hiding";
    }
}

TEST_F(ComposerAsks, ABurstOfChangesIsLookedAtOnce) {
    ask("e1", "a", permission("r1"));
    pills = 0;
    for (int i = 0; i < 10; ++i) store->asksChanged();
    EXPECT_EQ(pills, 0);
    settle();
    EXPECT_EQ(pills, 1);
}

TEST_F(ComposerAsks, AnsweringTheLastCardFlashesItsLabelAndHidesOnceTheServerTookIt) {
    struct Case {
        QJsonObject option;
        std::string label;
    };
    const std::vector<Case> cases{
        {option("o", "allow", "once"), "Allowed once"},
        {option("o", "allow", "always_rule"), "Always allowed"},
        {option("o", "allow", "switch_mode"), "Always allowed"},
        {option("o", "deny", "deny"), "Denied"},
        {option("o", "deny"), "Denied"},
        {option("o", "allow", "other"), "Allowed once"},
    };
    server.on("respond_permission", Answer::null());
    int n = 0;
    for (const auto& c : cases) {
        const QString id = QString("r%1").arg(n++);
        ask("e" + id, "s", choices(id, QJsonArray{c.option}));
        composer->setShown(true);
        composer->opened();
        hides = 0;
        sounds.played.clear();
        server.on("respond_permission", Answer::hold());
        begin(composer->respond("o"));
        // While the answer is out the card stays, marked as on its way, and the island stays.
        clock.advance(2s);
        settle();
        EXPECT_EQ(hides, 0) << c.label;
        EXPECT_FALSE(composer->draftPart().sent()) << c.label;
        EXPECT_TRUE(composer->asksPart().answering(id.toStdString())) << c.label;
        EXPECT_EQ(shownRequest(), id.toStdString()) << c.label;
        EXPECT_TRUE(played().empty()) << c.label;

        server.reply(server.calls("respond_permission").last(), Answer::null());
        settle();
        EXPECT_EQ(composer->draftPart().sentLabel(), c.label);
        EXPECT_TRUE(composer->draftPart().sent());
        EXPECT_THAT(played(), ElementsAre(Cue::send));
        EXPECT_TRUE(store->asks().at(key("s")).empty());
        clock.advance(899ms);
        settle();
        EXPECT_EQ(hides, 0) << c.label;
        clock.advance(1ms);
        settle();
        EXPECT_EQ(hides, 1) << c.label;
        composer->setShown(false);
        EXPECT_EQ(composer->ask(), composer->asksPart().leaving());  // drawn while the island hides
    }
}

TEST_F(ComposerAsks, TheThirdAnswerOfAVisitFlashesTheCount) {
    server.on("answer_questions", Answer::null());
    for (const QString id : {"q1", "q2", "q3"}) ask("e" + id, "s", questions(id));
    composer->setShown(true);
    composer->opened();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(finish(composer->answer({{"Which?", "A"}})));
    EXPECT_EQ(composer->draftPart().sentLabel(), "3 answered");
    EXPECT_EQ(server.calls("answer_questions").size(), 3);
}

TEST_F(ComposerAsks, AnAnswerThatDidNotReachTheAgentBringsTheCardBackWithTheReason) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::function<void()> whileSent;
        std::string why;
    };
    const std::vector<Case> cases{
        {"refused", [this] { server.on("respond_permission", Answer::err("no such request")); }, [] {},
         "no such request"},
        {"no link",
         [this] {
             server.dropConnections();
             server.staySilent();
             settle();
         },
         [] {}, "Not connected"},
        {"time-out", [this] { server.on("respond_permission", Answer::hold()); },
         [this] {
             clock.advance(60s);
             settle();
         },
         "The server took too long to answer respond_permission"},
    };
    for (const auto& c : cases) {
        TearDown();
        server.resetGreeting();
        SetUp();
        ask("e1", "s", permission("r1"));
        composer->setShown(true);
        composer->opened();
        c.setUp();
        const auto before = server.calls("respond_permission").size();
        begin(composer->respond("allow"));
        c.whileSent();
        settle();
        EXPECT_EQ(composer->asksPart().answerError("r1"), c.why) << c.what;
        EXPECT_FALSE(composer->draftPart().sent()) << c.what;
        EXPECT_FALSE(composer->asksPart().leaving()) << c.what;
        EXPECT_EQ(composer->asksPart().answered(), 0) << c.what;
        EXPECT_EQ(shownRequest(), "r1") << c.what;  // still there to be answered
        EXPECT_LE(server.calls("respond_permission").size(), before + 1) << c.what;
        // The island went on hiding; the attention pill shows the card again.
        composer->setShown(false);
        EXPECT_THAT(attentionIds(), ElementsAre("s")) << c.what;
        EXPECT_TRUE(composer->hasPill()) << c.what;
    }
}

TEST_F(ComposerAsks, AnAnswerThatFailsAfterTheIslandHidBringsTheCardBackPresentedAndCued) {
    server.on("respond_permission", Answer::hold());
    ask("e1", "s", permission("r1"));
    ask("e2", "t", permission("r2"));
    composer->setShown(true);
    composer->opened();
    composer->asksPart().setAskTab(key("t"));
    begin(composer->respond("allow"));
    composer->setShown(false);  // the user closed the island while the answer was out
    sounds.played.clear();
    presents = 0;

    clock.advance(60s);  // the call times out
    settle();
    EXPECT_EQ(composer->asksPart().answerError("r2"),
              "The server took too long to answer respond_permission");
    EXPECT_EQ(presents, 1);
    EXPECT_THAT(played(), ElementsAre(Cue::done));
    composer->setShown(true);
    composer->opened();
    composer->setTyping("a message in the making");
    EXPECT_EQ(shownRequest(), "r2");  // the failed card, in front, even while the user types
    EXPECT_FALSE(composer->draftPart().sent());
}

TEST_F(ComposerAsks, ADigitAnswersOnlyTheCardItWasPressedOn) {
    server.on("respond_permission", Answer::null());
    struct Case {
        const char* what;
        std::function<void()> sameTurn;
    };
    const std::vector<Case> cases{
        {"decided elsewhere",
         [this] {
             server.push("agent_event",
                         event("x1", "s", QJsonObject{{"type", "permission_decided"}, {"requestId", "r1"}}));
         }},
        {"dismissed", [this] { composer->dismissAsks(key("s")); }},
    };
    for (const auto& c : cases) {
        TearDown();
        server.resetGreeting();
        SetUp();
        server.on("respond_permission", Answer::null());
        ask("e1", "s", choices("r1", QJsonArray{option("allow", "allow")}));
        ask("e2", "s", choices("r2", QJsonArray{option("allow", "allow")}));
        composer->setShown(true);
        composer->opened();
        ASSERT_EQ(shownRequest(), "r1");
        composer->pickOption(0);
        c.sameTurn();
        settle();
        EXPECT_TRUE(server.calls("respond_permission").isEmpty()) << c.what;  // r2 was never answered
    }
}

TEST_F(ComposerAsks, ArrowsMoveTheListUnlessACardIsShown) {
    composer->opened();
    composer->islandPart().setField(Field::input);
    ask("e1", "s", permission("r1"));
    ASSERT_TRUE(composer->ask());
    EXPECT_FALSE(composer->arrowsMoveList());
    // The user opened the list: the ask waits unseen, and the arrows walk the list.
    composer->targetsPart().setListShown(true);
    ASSERT_FALSE(composer->ask());
    EXPECT_TRUE(composer->arrowsMoveList());
}

TEST_F(ComposerAsks, ARefusalAfterTheIslandReopenedKeepsTheNewVisitsCount) {
    server.on("respond_permission", Answer::hold());
    ask("e1", "s", permission("r1"));
    ask("e2", "t", permission("r2"));
    composer->setShown(true);
    composer->opened();
    begin(composer->respond("allow"));
    composer->opened();  // a new visit
    server.on("answer_questions", Answer::null());
    ASSERT_EQ(composer->asksPart().answered(), 0);
    server.reply(server.calls("respond_permission").last(), Answer::err("too late"));
    settle();
    EXPECT_EQ(composer->asksPart().answered(), 0);
    EXPECT_EQ(composer->asksPart().answerError("r1"), "too late");
    // The reason goes with the ask.
    ask("x", "s", QJsonObject{{"type", "permission_decided"}, {"requestId", "r1"}});
    EXPECT_EQ(composer->asksPart().answerError("r1"), std::nullopt);
}

TEST_F(ComposerAsks, AnAnswerTheServerTakesAfterTheIslandReopenedNeitherCountsNorHidesTheNewVisit) {
    server.on("respond_permission", Answer::hold());
    ask("e1", "s", permission("r1"));
    composer->setShown(true);
    composer->opened();
    begin(composer->respond("allow"));
    composer->opened();  // a new visit
    // Setting up a new session, as the island does when it opens on an empty index: the card going away
    // must not hide it.
    composer->pick(Target::newSession());
    hides = 0;
    server.reply(server.calls("respond_permission").last(), Answer::null());
    settle();
    EXPECT_EQ(composer->asksPart().answered(), 0);
    EXPECT_FALSE(composer->draftPart().sent()) << "no flash over the new visit";
    clock.advance(2s);
    settle();
    EXPECT_EQ(hides, 0);
}

TEST_F(ComposerAsks, ADoubleAnswerSendsOneRequest) {
    server.on("respond_permission", Answer::hold());
    ask("e1", "s", choices("r1", QJsonArray{option("yes", "allow"), option("no", "deny")}));
    ask("e2", "t", permission("r2"));
    composer->setShown(true);
    composer->opened();
    begin(composer->respond("yes"));  // a click
    composer->pickOption(0);          // and the key
    settle();
    begin(composer->respond("no"));
    EXPECT_EQ(server.calls("respond_permission").size(), 1);
    EXPECT_TRUE(composer->asksPart().answering("r1"));
    EXPECT_EQ(shownRequest(), "r1");  // visible until the server takes it
    server.reply(server.calls("respond_permission").last(), Answer::null());
    settle();
    EXPECT_FALSE(composer->asksPart().answering("r1"));
    EXPECT_EQ(shownRequest(), "r2");
    composer->pickOption(5);  // beyond the options
    settle();
    EXPECT_EQ(server.calls("respond_permission").size(), 1);
}

// A click or Return on a card carries that card: its answer goes to its own session and request even when
// another card shows by the time it is sent, and nowhere once the card no longer waits.
TEST_F(ComposerAsks, AnAnswerGoesToTheCardItWasGivenOn) {
    server.on("respond_permission", Answer::null());
    server.on("answer_questions", Answer::null());
    ask("e1", "s", questions("q1"));
    ask("e2", "t", choices("r2", QJsonArray{option("yes", "allow")}));
    composer->setShown(true);
    composer->opened();
    ASSERT_EQ(shownRequest(), "q1");
    const Ask permissionCard{key("t"), composer->waitingAsks(key("t")).front()};
    const Ask questionCard{key("s"), composer->waitingAsks(key("s")).front()};

    ASSERT_TRUE(finish(composer->asksPart().respond(permissionCard, "yes")));
    ASSERT_EQ(server.calls("respond_permission").size(), 1);
    EXPECT_EQ(server.calls("respond_permission").front().args["sessionId"], "t");
    EXPECT_EQ(server.calls("respond_permission").front().args["requestId"], "r2");

    // The question card was dismissed before its Return was handled: nothing goes.
    composer->dismissAsks(key("s"));
    ASSERT_TRUE(finish(composer->asksPart().answer(questionCard, {{"Which?", "A"}})));
    EXPECT_TRUE(server.calls("answer_questions").isEmpty());
    // A permission card answered on the question card's behalf sends nothing either.
    ASSERT_TRUE(finish(composer->asksPart().respond(questionCard, "yes")));
    EXPECT_EQ(server.calls("respond_permission").size(), 1);
}

TEST_F(ComposerAsks, DigitsOnAQuestionCardAreCountedEveryTime) {
    ask("e1", "s", questions("q1"));
    composer->setShown(true);
    composer->opened();
    composer->pickOption(0);
    composer->pickOption(0);
    EXPECT_EQ(composer->asksPart().digits(), 2);
    EXPECT_EQ(composer->asksPart().digit(), 0);
    ASSERT_TRUE(finish(composer->respond("allow")));  // not a permission card: nothing
    EXPECT_TRUE(server.calls("respond_permission").isEmpty());
}

TEST_F(ComposerAsks, AllAnsweredElsewhereHidesAnIdleIslandUnlessANewSessionIsBeingSetUp) {
    for (const bool newTarget : {false, true}) {
        ask(newTarget ? "e2" : "e1", "s", permission(newTarget ? "r2" : "r1"));
        composer->setShown(true);
        composer->pick(newTarget ? Target::newSession() : Target::of(key("s")));
        settle();
        hides = 0;
        ask("x", "s", QJsonObject{{"type", "permission_decided"}, {"requestId", newTarget ? "r2" : "r1"}});
        EXPECT_EQ(hides, newTarget ? 0 : 1) << newTarget;
    }
}

}  // namespace
}  // namespace island
