// The store's small rules: branches, the mark to show, bot chats, observation and remembered identities.
#include <QJsonDocument>

#include "island/store/store_fixture.h"

using namespace std::chrono_literals;
using namespace island::testing_store;

namespace island {
namespace {

using StoreCore = StoreTest;
using std::nullopt;
using Text = std::optional<std::string>;

// Unless the worktree was removed, the order is: a non-empty observed branch, the recorded branch,
// a name made from the worktree, then nothing.
TEST(SessionBranch, PicksTheBranchASessionWorksOn) {
    struct Case {
        Text branch, worktreeName;
        bool removed;
        Text observed, expected;
    };
    // The columns are recorded branch, worktree name, removed, observed branch and expected
    // result. With nothing recorded or observed, "wt" gives "worktree-wt"; with a recorded empty
    // branch the same worktree gives "", because only a missing branch lets the worktree name in.
    const std::vector<Case> cases = {
        {nullopt, "wt", true, "seen", nullopt},  // removed worktree: the recorded branch only
        {"main", "wt", true, "seen", "main"},
        {"main", nullopt, false, "", "main"},  // an empty observed branch is passed over
        {"main", nullopt, false, "seen", "seen"},
        {"", "wt", false, nullopt, ""},  // a recorded empty branch still counts
        {nullopt, "wt", false, nullopt, "worktree-wt"},
        {nullopt, nullopt, false, nullopt, nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sessionBranch(c.branch, c.worktreeName, c.removed, c.observed), c.expected);
    }
}

PrMark markOf(int number, const std::string& state, bool draft) {
    PrMark mark;
    mark.number = number;
    mark.state = state;
    mark.isDraft = draft;
    return mark;
}

// An open mark that is not a draft wins over earlier marks of other kinds. Where there is none,
// these cases expect the first mark in the list.
TEST(PickMark, PrefersTheFirstOpenMarkThatIsNotADraft) {
    auto number = [](const std::vector<PrMark>& marks) -> std::optional<int> {
        auto mark = pickMark(marks);
        return mark ? std::optional(int(mark->number)) : nullopt;
    };
    // Mark 1 is merged and mark 2 a draft, so both are passed over for 3.
    EXPECT_EQ(number({markOf(1, "MERGED", false), markOf(2, "OPEN", true), markOf(3, "OPEN", false)}), 3);
    EXPECT_EQ(number({markOf(1, "OPEN", true), markOf(2, "OPEN", true)}), 1);
    // Neither mark is open, so position decides, not whether a mark is closed or merged.
    EXPECT_EQ(number({markOf(1, "CLOSED", false), markOf(2, "MERGED", false)}), 1);
    EXPECT_EQ(number({markOf(1, "OPEN", false), markOf(2, "OPEN", false)}), 1);
    EXPECT_EQ(number({}), nullopt);
}

TEST_F(StoreCore, BotIsTheFirstWhoseFolderIsTheSessionsProject) {
    // Both paths name the same folder once extra slashes are ignored, so the session matches both
    // bots and the order of the list decides. The "plain" session lies one folder deeper and must
    // match neither.
    server.on("list_bots",
              Answer::ok(QJsonArray{QJsonObject{{"id", "first"}, {"name", "A"}, {"path", "//bots/b/"}},
                                    QJsonObject{{"id", "second"}, {"name", "B"}, {"path", "/bots/b"}}}));
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{item("chat", "completed", "2026-01-01T10:00:00Z", "/bots/b"),
                                    item("plain", "completed", "2026-01-01T10:00:00Z", "/bots/b/inner")}));
    startConnected();
    // Asserted on its own because the next line dereferences the result.
    ASSERT_TRUE(store->bot(key("chat")));
    EXPECT_EQ(store->bot(key("chat"))->id, "first");
    EXPECT_EQ(store->bot(key("plain")), nullopt);
    EXPECT_EQ(store->bot(key("unknown")), nullopt);
    EXPECT_EQ(store->bot(SessionKey{QUuid::createUuid(), "chat"}), nullopt);  // same id, other server
}

TEST_F(StoreCore, EachPartTellsOfItsOwnFieldsOnly) {
    startConnected();
    std::vector<StoreField> index, transcripts, activity;
    QObject::connect(&store->indexPart(), &StorePart::changed, [&](StoreField f) { index.push_back(f); });
    QObject::connect(&store->transcriptsPart(), &StorePart::changed,
                     [&](StoreField f) { transcripts.push_back(f); });
    QObject::connect(&store->activityPart(), &StorePart::changed,
                     [&](StoreField f) { activity.push_back(f); });
    // One change for the index and one for the activity, so each list should hold exactly its own
    // field and the transcripts' list none.
    store->setUnsent(key("s"), AgentPick{"codex", "m"});
    deliver("drafts_changed", QJsonValue::Null);
    EXPECT_EQ(index, std::vector<StoreField>{StoreField::unsent});
    EXPECT_EQ(activity, std::vector<StoreField>{StoreField::draftsRevision});
    EXPECT_TRUE(transcripts.empty());
    // Compares addresses: the store hands out the part's own map, not a copy.
    EXPECT_EQ(&store->items(), &store->indexPart().items());
}

TEST_F(StoreCore, EqualWritesAreSilentButAsksAndCallbacksAlwaysRun) {
    startConnected();
    store->setUnsent(key("s"), AgentPick{"codex", "m"});
    // Cleared after the first write, so only the repeated pick and the clearing of an error that
    // is not set are measured.
    notes.clear();
    store->setUnsent(key("s"), AgentPick{"codex", "m"});
    store->clearLastError();
    EXPECT_TRUE(notes.empty());
    store->setUnsent(key("s"), AgentPick{"codex", "other"});
    EXPECT_EQ(notes, std::vector<Store::Field>{Store::Field::unsent});

    // An answer that removes nothing still writes `asks`: observers and the callback hear of it.
    notes.clear();
    asksCalls = 0;
    // No ask has the request id "none", so nothing can be removed.
    deliver("agent_event",
            event("e", "s", QJsonObject{{"type", "permission_decided"}, {"requestId", "none"}}));
    EXPECT_EQ(asksCalls, 1);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), Store::Field::asks), 1);
}

TEST_F(StoreCore, RemembersMachineIdentitiesAndIgnoresUnreadableOnes) {
    const QUuid parent = QUuid::createUuid();
    // The saved form is a flat array in which each key object is followed by its identity. The
    // parent ids are upper case and without braces, and must still equal the QUuid they came from.
    QJsonArray saved{
        QJsonObject{{"parent", parent.toString(QUuid::WithoutBraces).toUpper()}, {"machine", "m1"}}, "id-1",
        QJsonObject{{"parent", parent.toString(QUuid::WithoutBraces).toUpper()}, {"machine", "m2"}}, "id-2"};
    defaults.setData(keys::sharedIdentities, QJsonDocument(saved).toJson());
    // Only a store without a home server takes on shared machines, so only it reads their identities.
    store = std::make_unique<Store>(services());
    const auto& identities = store->relay()->identities();
    ASSERT_EQ(identities.size(), 2u);
    // Both entries share a parent, so the machine name has to be part of the key for "id-2" to be
    // found.
    EXPECT_EQ(identities.at(Via{parent, "m2"}), "id-2");

    // In turn: text that is not JSON, an array with no entries, a key whose parent is a number,
    // and a lone string with no partner.
    for (const QByteArray& broken : {QByteArray("not json"), QByteArray("[]"),
                                     QByteArray("[{\"parent\": 1}, \"x\"]"), QByteArray("[\"odd\"]")}) {
        defaults.setData(keys::sharedIdentities, broken);
        // Nothing runs between building this store and the check, so construction alone must cope
        // with the saved value.
        Store other(services());
        EXPECT_TRUE(other.relay()->identities().empty()) << broken.toStdString();
    }
}

TEST_F(StoreCore, LiveListsOnlyServersThatAreOn) {
    startConnected();
    ScriptedServer other;
    const QUuid offId = QUuid::createUuid();
    // This server has a working address and a token; the false flag is what keeps it out of
    // live(), while servers() still lists it beside the home server.
    store->follow({{Server{offId, "Off", other.address(), false, nullopt}, other.address(), "t"}});
    ASSERT_EQ(store->servers().size(), 2u);
    ASSERT_EQ(store->live().size(), 1u);
    EXPECT_EQ(store->live()[0].id, homeId);
}

}  // namespace
}  // namespace island
