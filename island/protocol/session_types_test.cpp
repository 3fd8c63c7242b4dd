/*
 * Pins down the JSON form of the session types: which keys a session item, its queue, its events
 * and a send outcome need, which may be missing or null, and what makes a read fail. The item
 * tests start from the nine-key requiredItem or the complete fullItem, change keys with edited,
 * and pass the result to tryDecode, which gives an empty optional when the read fails. Written
 * items are parsed again as JSON and compared with the sample, so an extra, missing or misnamed
 * key shows. Equality and hashing are checked too, since they must notice a change in any field.
 */
#include "island/protocol/session_types.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using testing::edited;
using testing::fieldsLeftOut;
using testing::tryDecode;
using Misses = std::vector<std::string>;

// Exactly the keys an item cannot be read without, so a test that adds one optional key or drops
// one required key knows that this change alone decides the result. cwd and projectPath differ, so
// mixing up the two would show.
const JSON::Object requiredItem{
    {"sessionId", "s1"},        {"harness", "claude_code"}, {"cwd", "/w/app-1"},
    {"projectPath", "/w/app"},  {"title", "Fix the build"}, {"model", "opus"},
    {"permissionMode", "auto"}, {"status", "completed"},    {"modified", "2026-12-15T10:09:06Z"},
};

// Every key set, so a field read or written under a misspelt key shows.
const JSON fullItem = edited(requiredItem, {
                                               {"effort", "high"},
                                               {"fast", true},
                                               {"archived", false},
                                               {"branch", "fix-build"},
                                               {"worktreeName", "wt"},
                                               {"worktreeRemoved", true},
                                               {"hidden", false},
                                               {"pinned", true},
                                               {"aside", false},
                                               {"parentSessionId", "s0"},
                                               {"created", "2026-12-14T08:00:00Z"},
                                               {"need", JSON::Object{{"text", "Approve"}, {"at", "t"}}},
                                               {"adoptedBy", "bot:b1"},
                                               {"routineRun", "run-7"},
                                               {"forkFrom", "s-1"},
                                           });

// The expected item is spelled out by hand instead of being read from fullItem, so reading and
// writing are each checked against it; a round trip alone would miss a key misspelt the same way
// in both directions.
TEST(SessionItemTest, EveryFieldReadsAndWritesUnderItsOwnKey) {
    const SessionItem expected{
        .sessionId = "s1",
        .harness = "claude_code",
        .cwd = "/w/app-1",
        .projectPath = "/w/app",
        .title = "Fix the build",
        .model = "opus",
        .effort = "high",
        .permissionMode = "auto",
        .fast = true,
        .status = "completed",
        .modified = "2026-12-15T10:09:06Z",
        .archived = false,
        .branch = "fix-build",
        .worktreeName = "wt",
        .worktreeRemoved = true,
        .hidden = false,
        .pinned = true,
        .aside = false,
        .parentSessionId = "s0",
        .created = "2026-12-14T08:00:00Z",
        .need = Need{"Approve", "t"},
        .adoptedBy = "bot:b1",
        .routineRun = "run-7",
        .forkFrom = "s-1",
    };
    // The extra key must be ignored, so a sender may add keys without breaking this reader. A
    // failed read gives an empty optional, which does not equal expected.
    const auto item = tryDecode<SessionItem>(edited(*fullItem.ifObject(), {{"unknownKey", 3}}));
    EXPECT_EQ(item, expected);
    // Comparing parsed JSON leaves the layout of the text out of it. The false flags must be
    // written as well: dropping "archived" because it is false would make the objects differ.
    EXPECT_EQ(decode<JSON>(encode(expected)), fullItem);
}

// Each row changes one thing in a readable item. Null counts as missing, so it fails a required
// key and passes an optional one, while a value of the wrong type fails even under an optional
// key.
TEST(SessionItemTest, FailureRules) {
    struct Case {
        const char* name;
        JSON json;
        bool reads;
    };
    const Case cases[] = {
        {"only the nine required keys", JSON(requiredItem), true},
        {"a required key missing", edited(requiredItem, {{"title", std::nullopt}}), false},
        {"a required key null", edited(requiredItem, {{"status", JSON()}}), false},
        {"a required text holding a number", edited(requiredItem, {{"model", 4}}), false},
        {"an optional key null", edited(requiredItem, {{"branch", JSON()}}), true},
        {"an optional text holding a flag", edited(requiredItem, {{"branch", true}}), false},
        {"a flag holding the number 1", edited(requiredItem, {{"fast", 1}}), false},
        {"need null", edited(requiredItem, {{"need", JSON()}}), true},
        {"need without at", edited(requiredItem, {{"need", JSON::Object{{"text", "Approve"}}}}), false},
        {"not an object", JSON(JSON::Array{}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tryDecode<SessionItem>(c.json).has_value(), c.reads) << c.name;
    }
    // The table has already shown that both of these inputs read, so this compares two items, not
    // two failures.
    EXPECT_EQ(tryDecode<SessionItem>(edited(requiredItem, {{"need", JSON()}})),
              tryDecode<SessionItem>(JSON(requiredItem)))
        << "a null need reads as a missing one";
}

// Covers the two ends of writing: an item with no optional field set, and one with several set
// after it was read.
TEST(SessionItemTest, WritesPresentFieldsOnlyAndReadsBackEqual) {
    const auto minimal = tryDecode<SessionItem>(JSON(requiredItem));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(decode<JSON>(encode(*minimal)), JSON(requiredItem)) << "exactly the nine keys, no nulls";

    SessionItem full = *minimal;
    full.effort = "max";
    // A false flag is still a present one, so it has to come back as false and not as absent.
    full.fast = false;
    full.archived = true;
    full.need = Need{"Answer", "2026-12-15T10:09:06Z"};
    full.routineRun = "r1";
    EXPECT_EQ(tryDecode<SessionItem>(encode(full)), full);
    // Looks at the JSON itself, because the round trip above would also pass if need were written
    // and read under some other agreed shape.
    EXPECT_EQ(decode<JSON>(encode(full)).ifObject()->at("need"),
              JSON(JSON::Object{{"text", "Answer"}, {"at", "2026-12-15T10:09:06Z"}}));
}

// An empty list from fieldsLeftOut means that no field was missed. The samples are filled in, with
// the item taken from fullItem and one element in each list, so optional fields and lists hold
// real values during the check.
TEST(SessionTypesTest, EveryFieldTakesPartInEqualityHashAndWireForm) {
    // Views skip redrawing a session whose item hashes and compares the same, so a field left out of either
    // would hide a change.
    const SessionItem item = *tryDecode<SessionItem>(fullItem);
    const Queued queued{"q1", "Also the docs", {"/tmp/a.png"}};
    EXPECT_EQ(fieldsLeftOut(item), Misses{});
    EXPECT_EQ(fieldsLeftOut(Need{"Approve", "t"}), Misses{});
    EXPECT_EQ(fieldsLeftOut(queued), Misses{});
    EXPECT_EQ(fieldsLeftOut(QueueChanged{"s1", {queued}}), Misses{});
    EXPECT_EQ(fieldsLeftOut(ServingEvent{"s1", {3000}}), Misses{});
    EXPECT_EQ(fieldsLeftOut(StatusEvent{"s1", "completed", "2026-12-15T10:09:06Z"}), Misses{});
    EXPECT_EQ(fieldsLeftOut(TitleEvent{"s1", "Fix the build"}), Misses{});
    EXPECT_EQ(fieldsLeftOut(DeletedEvent{"s1"}), Misses{});
    EXPECT_EQ(fieldsLeftOut(SendOutcome{item, queued}), Misses{});
}

// An optional flag has three states: absent, false and true. Treating absent as false would make
// an explicit "pinned": false look like no change.
TEST(SessionItemTest, AbsentAndFalseFlagsDiffer) {
    SessionItem absent = *tryDecode<SessionItem>(JSON(requiredItem));
    SessionItem unpinned = absent;
    unpinned.pinned = false;
    EXPECT_NE(absent, unpinned);
    // Three inserts leave two elements: the second absent is a duplicate, while unpinned stays
    // apart although only its flag differs.
    const std::unordered_set<SessionItem, Hash> items{absent, unpinned, absent};
    EXPECT_EQ(items.size(), 2u);
}

TEST(SessionEventsTest, ReadSmallPayloads) {
    const auto queue = tryDecode<QueueChanged>(R"({"sessionId":"s1","queued":[]})");
    ASSERT_TRUE(queue);
    EXPECT_TRUE(queue->queued.empty()) << "an empty queue, not a failure";

    const auto queued = tryDecode<QueueChanged>(
        R"({"sessionId":"s1","queued":[{"id":"q1","text":"next","attachmentPaths":["/tmp/a.png"]}]})");
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->queued, (std::vector<Queued>{{"q1", "next", {"/tmp/a.png"}}}));

    // attachmentPaths is required even when there is nothing attached; the empty form is [], as in
    // the send outcome test below.
    EXPECT_FALSE(tryDecode<QueueChanged>(R"({"sessionId":"s1","queued":[{"id":"q1","text":"next"}]})"))
        << "one bad queued message fails the whole queue";

    EXPECT_EQ(tryDecode<ServingEvent>(R"({"sessionId":"s1","ports":[3000,5173]})"),
              (ServingEvent{"s1", {3000, 5173}}));
    // Ports are whole numbers, so 3000.5 fails the read and is not cut down to 3000.
    EXPECT_FALSE(tryDecode<ServingEvent>(R"({"sessionId":"s1","ports":[3000.5]})"));
    // A null time reads as no time, and the status is still delivered.
    EXPECT_EQ(tryDecode<StatusEvent>(R"({"sessionId":"s1","status":"in_progress","modified":null})"),
              (StatusEvent{"s1", "in_progress", std::nullopt}));
    EXPECT_EQ(tryDecode<StatusEvent>(R"({"sessionId":"s1","status":"completed","modified":"t2"})"),
              (StatusEvent{"s1", "completed", "t2"}));
    EXPECT_EQ(tryDecode<TitleEvent>(R"({"sessionId":"s1","title":"New"})"), (TitleEvent{"s1", "New"}));
    EXPECT_EQ(tryDecode<DeletedEvent>(R"({"sessionId":"s1"})"), (DeletedEvent{"s1"}));
    EXPECT_FALSE(tryDecode<DeletedEvent>(R"({"sessionId":7})"));
}

// Checked at compile time, so a type in this list that loses its hash stops the build before any
// test runs.
static_assert(testing::hashable<Need, SessionItem, Queued, QueueChanged, ServingEvent, StatusEvent,
                                TitleEvent, DeletedEvent, SendOutcome, Lenient<SessionItem>>,
              "session values hash like every wire value");

// Both parts are optional, so an empty object is a valid outcome with neither set.
TEST(SendOutcomeTest, EitherPartMayBeMissing) {
    EXPECT_EQ(tryDecode<SendOutcome>("{}"), SendOutcome{});
    const auto both = tryDecode<SendOutcome>(edited(
        {}, {{"snapshot", JSON(requiredItem)},
             {"queued", JSON::Object{{"id", "q"}, {"text", "hi"}, {"attachmentPaths", JSON::Array{}}}}}));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->snapshot->sessionId, "s1");
    EXPECT_EQ(both->queued, (Queued{"q", "hi", {}}));
    // Optional covers only an absent or null part. A part that is there but incomplete, here
    // without text and attachmentPaths, fails the whole outcome.
    EXPECT_FALSE(tryDecode<SendOutcome>(R"({"queued":{"id":"q"}})"));
}

}  // namespace
}  // namespace island
