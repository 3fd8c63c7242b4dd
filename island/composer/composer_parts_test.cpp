// Which part announces a change: a view observing one part re-runs only when that part changed.
#include <cmath>

#include "island/composer/composer_fixture.h"

using namespace std::chrono_literals;

namespace island {
namespace {

using ComposerParts = ComposerTest;

// Counts the notifications of every part, and of the level on its own.
struct Heard {
    // A part gets an entry only once it announces something. Comparing the whole map therefore
    // also proves that the parts left out of the expectation stayed silent.
    std::map<std::string, int> counts;
    std::vector<QMetaObject::Connection> connections;

    // Connects one counter to each part's changed signal, and one more to the voice part's
    // separate levelChanged.
    explicit Heard(Composer& composer) {
        const std::vector<std::pair<std::string, const ComposerPart*>> parts{
            {"island", &composer.islandPart()},   {"typing", &composer.typingPart()},
            {"draft", &composer.draftPart()},     {"voice", &composer.voicePart()},
            {"targets", &composer.targetsPart()}, {"picks", &composer.picksPart()},
            {"asks", &composer.asksPart()},       {"done", &composer.donePart()},
            {"boats", &composer.boatsPart()},     {"links", &composer.linksPart()},
        };
        for (const auto& [name, part] : parts) {
            // The name is copied into the lambda, because the list it comes from ends with this
            // constructor.
            connections.push_back(
                QObject::connect(part, &ComposerPart::changed, [this, name = name] { ++counts[name]; }));
        }
        connections.push_back(
            QObject::connect(&composer.voicePart(), &VoicePart::levelChanged, [this] { ++counts["level"]; }));
    }
    // The lambdas hold this object's address and the Composer outlives it in these tests. A signal
    // after this point would otherwise write into a destroyed map.
    ~Heard() {
        for (const auto& connection : connections) QObject::disconnect(connection);
    }
    // The parts that announced anything since the last look, and how often.
    std::map<std::string, int> take() { return std::exchange(counts, {}); }
};

TEST_F(ComposerParts, AKeystrokeNotifiesOnlyTheTypingPart) {
    start();
    type("h");  // the first character makes the island busy: the ask card may change
    // Made after the first character, so the announcement of turning busy is not counted and only
    // the two further changes are.
    Heard heard(*composer);
    type("he");
    type("hel");
    EXPECT_EQ(heard.take(), (std::map<std::string, int>{{"typing", 2}}));
    type("hel");  // the same text again notifies nobody
    EXPECT_TRUE(heard.take().empty());
}

// Both edges count once: going from empty to "h" and back to empty each give one typing and one
// asks announcement.
TEST_F(ComposerParts, BusyIsSettledWhenTheIslandTurnsBusyOrIdle) {
    start();
    Heard heard(*composer);
    type("h");
    EXPECT_TRUE(composer->asksPart().busy());
    EXPECT_EQ(heard.take(), (std::map<std::string, int>{{"typing", 1}, {"asks", 1}}));
    type("");
    EXPECT_FALSE(composer->asksPart().busy());
    EXPECT_EQ(heard.take(), (std::map<std::string, int>{{"typing", 1}, {"asks", 1}}));
}

// The level is held by the voice part but has its own signal. A moving level meter must not make
// views of the voice part re-run, so "voice" is missing from the expected counts.
TEST_F(ComposerParts, TheDictationLevelNotifiesOnlyItsOwnSignal) {
    start();
    server.on("start_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.25));
    finish(composer->toggleDictation());
    ASSERT_EQ(composer->voicePart().dictation(), Dictation::recording);
    Heard heard(*composer);
    // The reply is swapped before the clock moves, so the next poll reads the new value. Each 50
    // ms step brings one level, giving the count of 2.
    server.on("transcription_level", Answer::ok(0.5));
    clock.advance(50ms);
    settle();
    // Exact comparison of floats holds here because 0.5 and 0.75 have exact binary forms.
    ASSERT_EQ(composer->voicePart().level(), 0.5f);
    server.on("transcription_level", Answer::ok(0.75));
    clock.advance(50ms);
    settle();
    ASSERT_EQ(composer->voicePart().level(), 0.75f);
    EXPECT_EQ(heard.take(), (std::map<std::string, int>{{"level", 2}}));
}

// Each case performs one write on a fresh Composer and names the part expected to announce it. The
// done cases stay idle: a finished session or a hovered pill does not make the island busy.
TEST_F(ComposerParts, EachWriteNotifiesTheOnePartHoldingIt) {
    struct Case {
        const char* what;
        std::function<void(Composer&)> write;
        std::string part;
        // The write turns the island busy, which the ask card reads from the asks part.
        bool busies = false;
    };
    const std::vector<Case> cases{
        {"mode", [](Composer& c) { c.islandPart().setMode(InputMode::compact); }, "island"},
        {"placement", [](Composer& c) { c.islandPart().setPlacement(Placement::bottom); }, "island"},
        {"focus", [](Composer& c) { c.islandPart().setField(Field::search); }, "island"},
        {"notice", [](Composer& c) { c.setNotice("hint"); }, "island"},
        {"key window", [](Composer& c) { c.islandPart().setKeyed(true); }, "island"},
        {"rows", [](Composer& c) { c.setRows({Row::typed("a")}); }, "draft", true},
        {"capturing", [](Composer& c) { c.draftPart().setCapturing(true); }, "draft"},
        {"draw hint", [](Composer& c) { c.voicePart().setDrawHint(true); }, "voice"},
        {"list", [](Composer& c) { c.targetsPart().setListShown(true); }, "targets", true},
        {"search", [](Composer& c) { c.targetsPart().setSearch("x"); }, "targets"},
        {"search asked for", [](Composer& c) { c.targetsPart().openSearch(); }, "targets"},
        {"harness", [](Composer& c) { c.picksPart().setHarness("codex"); }, "picks"},
        {"menu", [](Composer& c) { c.picksPart().setOpenMenu(MenuID::stance); }, "picks", true},
        {"ask tab",
         [](Composer& c) {
             // The null server id and the unlisted session do no harm: the tab is stored and
             // announced all the same.
             c.asksPart().setAskTab(SessionKey{QUuid(), "s1"});
         },
         "asks"},
        {"submit", [](Composer& c) { c.asksPart().submit(); }, "asks"},
        {"done",
         [](Composer& c) {
             c.setDone({SessionKey{QUuid(), "s1"}});
         },
         "done"},
        {"done hovered", [](Composer& c) { c.setDoneHovered(true); }, "done"},
    };
    start();
    for (const auto& c : cases) {
        // A fresh Composer per case keeps an earlier write from counting as "already set" or from
        // having made the island busy. The previous turn's Heard has disconnected by then, at the
        // end of its own turn.
        makeComposer();
        Heard heard(*composer);
        c.write(*composer);
        // One announcement exactly: a write that notified twice, or touched a second part, would
        // fail the comparison.
        std::map<std::string, int> expected{{c.part, 1}};
        // Added only where the write changes whether the island is busy, since the asks part holds
        // that state and announces it.
        if (c.busies) expected["asks"] = 1;
        EXPECT_EQ(heard.take(), expected) << c.what;
        // The state is checked besides the count, so an announcement without the matching change
        // would show.
        EXPECT_EQ(composer->asksPart().busy(), c.busies) << c.what;
    }
}

// Each case makes the same write twice and listens only to the second. The first brings the field
// to the value, whatever it was before, so the repeat has nothing left to change.
TEST_F(ComposerParts, AWriteThatLeavesAFieldAsItWasNotifiesNobody) {
    struct Case {
        const char* what;
        std::function<void(Composer&)> write;
    };
    const std::vector<Case> cases{
        {"typing", [](Composer& c) { c.setTyping("a"); }},
        {"mode", [](Composer& c) { c.islandPart().setMode(InputMode::compact); }},
        {"placement", [](Composer& c) { c.islandPart().setPlacement(Placement::bottom); }},
        {"transcript", [](Composer& c) { c.islandPart().setTranscript(false); }},
        {"focus", [](Composer& c) { c.islandPart().setField(Field::search); }},
        {"notice", [](Composer& c) { c.setNotice("hint"); }},
        {"viewer",
         [](Composer& c) {
             // Builds a new but equal value on each call, so the comparison has to go by content.
             c.islandPart().setViewing(Viewing{std::vector<ImageRef>(2), 1});
         }},
        {"on screen", [](Composer& c) { c.islandPart().setOnScreen(false); }},
        {"key window", [](Composer& c) { c.islandPart().setKeyed(true); }},
        {"notch height", [](Composer& c) { c.islandPart().setNotchHeight(32); }},
        // Each row has an id of its own: the same row again.
        {"rows", [row = Row::typed("a")](Composer& c) { c.setRows({row}); }},
        {"capturing", [](Composer& c) { c.draftPart().setCapturing(true); }},
        {"draw hint", [](Composer& c) { c.voicePart().setDrawHint(true); }},
        {"list", [](Composer& c) { c.targetsPart().setListShown(true); }},
        {"search", [](Composer& c) { c.targetsPart().setSearch("x"); }},
        {"harness", [](Composer& c) { c.picksPart().setHarness("codex"); }},
        {"stance", [](Composer& c) { c.picksPart().setStance("plan"); }},
        {"model pick", [](Composer& c) { c.picksPart().pickModel("m"); }},
        {"effort pick", [](Composer& c) { c.picksPart().pickEffort("high", "m"); }},
        {"menu", [](Composer& c) { c.picksPart().setOpenMenu(MenuID::stance); }},
        {"ask tab",
         [](Composer& c) {
             // QUuid() is the null id each time, so both calls build equal keys. A created id
             // would differ from call to call and make the second write a real change.
             c.asksPart().setAskTab(SessionKey{QUuid(), "s1"});
         }},
        {"asks listed", [](Composer& c) { c.asksPart().setAsksListed(true); }},
        {"done",
         [](Composer& c) {
             c.setDone({SessionKey{QUuid(), "s1"}});
         }},
        {"done hovered", [](Composer& c) { c.setDoneHovered(true); }},
    };
    start();
    for (const auto& c : cases) {
        makeComposer();
        c.write(*composer);
        // Attached between the two writes, so what the first one announces is not counted.
        Heard heard(*composer);
        int changes = 0;
        // The Composer repeats its parts' signals as its own, so it has to stay silent too.
        const auto counted = QObject::connect(composer.get(), &Composer::changed, [&] { ++changes; });
        c.write(*composer);
        // The counter belongs to this turn of the loop, while the Composer lives until the next
        // turn replaces it.
        QObject::disconnect(counted);
        EXPECT_TRUE(heard.take().empty()) << c.what;
        EXPECT_EQ(changes, 0) << c.what;
    }
}

// NaN never equals itself, so the equality test in assign fails even for the same write. The value
// is stored again and announced once more, unlike any ordinary height such as 32.
TEST_F(ComposerParts, ANotchHeightThatIsNotANumberAlwaysRedraws) {
    start();
    composer->islandPart().setNotchHeight(std::nan(""));
    Heard heard(*composer);
    composer->islandPart().setNotchHeight(std::nan(""));
    EXPECT_EQ(heard.take(), (std::map<std::string, int>{{"island", 1}}));
}

TEST_F(ComposerParts, TheComposerStillAnnouncesEveryPartsChange) {
    start();
    // Typed before listening, so the island is already busy. Otherwise the next text would also
    // bring an announcement from the asks part and the count would be 4.
    type("a");
    int changes = 0;
    QObject::connect(composer.get(), &Composer::changed, [&] { ++changes; });
    type("ab");
    composer->islandPart().setMode(InputMode::compact);
    composer->setDoneHovered(true);
    // One each from the typing, island and done parts.
    EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace island
