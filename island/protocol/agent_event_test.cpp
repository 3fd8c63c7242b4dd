/*
 * Checks how JSON text becomes payloads, tool results, events and snapshot pages, and above all
 * which faults fail a read and which only fall back to a default. The payload tests mostly run
 * tables of JSON beside the expected value and compare whole payloads, so a difference in one
 * compared member fails its row. Strictness grows outward: a payload object with bad keys still
 * reads, as Other, while an event or page with a bad field of its own gives no value. That is why
 * events, pages and tool results go through tryDecode, whose result can be empty, and payloads
 * through plain decode.
 */
#include "island/protocol/agent_event.h"

#include <gtest/gtest.h>

#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using Misses = std::vector<std::string>;
using testing::fieldsLeftOut;
using testing::tryDecode;

// Uses decode rather than tryDecode because a payload object has no failing outcome to test: at
// worst it reads as Other, which the caller can compare like any other kind.
Payload payloadOf(std::string_view json) {
    return decode<Payload>(json);
}

// Builds the fallback value a row expects. Other compares its type text, so the text given here
// must match the payload's "type" letter for letter, or be "unknown" when there was none to read.
Payload other(std::string type) {
    return {Payload::Other{std::move(type)}};
}

// A row of a payload table. The expected side names its record type inside the braces, which is
// what picks the variant's alternative.
struct Case {
    const char* json;
    Payload expected;
};

// EXPECT_EQ does not stop at a mismatch, so one run reports all the failing rows, and the streamed
// JSON tells which row it was.
void expectPayloads(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(payloadOf(c.json), c.expected) << c.json;
    }
}

// Holds one row for each alternative of Payload::Kind, in the variant's order and ending with
// Other. A kind added to the variant needs a row here, since nothing else in the test notices that
// it is absent.
TEST(PayloadTest, ReadsEveryKindFromKeysBesideType) {
    using P = Payload;
    // The expected records are filled by position, so their values follow the order in which the
    // members are declared. In the user message, the nested "from" is spread over three members:
    // "title" gives fromTitle, "sessionId" gives fromId and "botId", which comes last, gives
    // fromBot.
    expectPayloads({
        {R"({"type":"turn_completed","status":"ok","finalText":"Done"})", {P::TurnCompleted{false, "Done"}}},
        {R"({"type":"user_message","text":"hi","queued":true,"kickoff":true,
             "from":{"title":"Parent","sessionId":"s0","botId":"b1"}})",
         {P::UserMessage{"hi", "Parent", "s0", true, {}, true, "b1"}}},
        {R"({"type":"assistant_text","text":"Sure"})", {P::AssistantText{"Sure"}}},
        {R"({"type":"tool_call_started","callId":"c1","name":"Bash","toolType":"execute",
             "input":{"command":"ls"},"title":"List"})",
         {P::ToolStarted{"c1", "Bash", "execute", JSON::Object{{"command", "ls"}}, "List"}}},
        {R"({"type":"tool_call_completed","callId":"c1","result":{"text":"ok","isError":true}})",
         {P::ToolCompleted{"c1", ToolResult{"ok", true, {}, false}}}},
        {R"({"type":"permission_requested","requestId":"r1","toolName":"Bash","options":[]})",
         {PermissionRequest{"r1", "Bash", {}, {}, {}, {}, {}}}},
        {R"({"type":"questions_asked","requestId":"r2","questions":[]})", {QuestionsRequest{"r2", {}}}},
        {R"({"type":"permission_decided","requestId":"r1"})", {P::PermissionDecided{"r1"}}},
        {R"({"type":"background_tasks_changed","tasks":[{"taskId":"t1","taskType":"shell"},
             {"taskId":"t2","description":"npm test"}]})",
         {P::BackgroundTasks{
             {BackgroundTask{"t1", "shell", std::nullopt}, BackgroundTask{"t2", std::nullopt, "npm test"}}}}},
        {R"({"type":"subagent_started","agentId":"a1","label":"Explore","description":"find uses"})",
         {P::SubagentStarted{"a1", "Explore", "find uses"}}},
        {R"({"type":"subagent_progress","agentId":"a1","description":"reading"})",
         {P::SubagentProgress{"a1", "reading"}}},
        {R"({"type":"subagent_completed","agentId":"a1"})", {P::SubagentCompleted{"a1"}}},
        {R"({"type":"merge_card","taskId":"s1","title":"T","projectPath":"/p","branch":"b","number":4,"url":"u"})",
         {MergeCard{"s1", "T", "/p", "b", 4, "u", std::nullopt, std::nullopt}}},
        {R"({"type":"issue_card","repo":"o/r","issues":[]})", {IssueCard{"o/r", {}}}},
        {R"({"type":"issue_approved","cardId":"k","number":12})", {P::IssueApproved{"k", 12}}},
        {R"({"type":"task_started","taskId":"s9","title":"Child"})", {P::TaskStarted{"s9", "Child"}}},
        {R"({"type":"learned","commit":"abc","files":[{"path":"a","kind":"k","change":"c","summary":"s"}]})",
         {P::Learned{"abc", {Lesson{"a", "k", "c", "s"}}}}},
        {R"({"type":"learned_undone","commit":"abc","path":"a"})", {P::LearnedUndone{"abc", "a"}}},
        {R"({"type":"reaction","messageId":"m","emoji":"👍","byUser":true})", {P::Reaction{"m", "👍", true}}},
        {R"({"type":"agent_switched","to":"codex"})", {P::AgentSwitched{"codex"}}},
        {R"({"type":"error","message":"Rate limited"})", {P::Error{"Rate limited"}}},
        {R"({"type":"something_new","text":"x"})", other("something_new")},
    });
}

// A known type keeps nothing but its type text once a strict key is missing or has the wrong type;
// no half-filled record comes out. An optional key is no exception when present: "title" set to 5
// spoils a tool start. One bad list element also spoils the whole payload, as with a background
// task that has no "taskId".
TEST(PayloadTest, AKindWhoseKeysFailBecomesOtherWithItsType) {
    // The last rows pin the type text itself. Matching is case-sensitive, so "Assistant_Text" is
    // an unknown kind that keeps its spelling, while a missing, numeric or null "type" becomes
    // "unknown".
    expectPayloads({
        {R"({"type":"assistant_text"})", other("assistant_text")},
        {R"({"type":"turn_completed"})", other("turn_completed")},
        {R"({"type":"tool_call_started","callId":"c","name":"n","title":5})", other("tool_call_started")},
        {R"({"type":"tool_call_completed","callId":"c","result":{"isError":false}})",
         other("tool_call_completed")},
        {R"({"type":"tool_call_completed","callId":"c","result":{"text":"t","isError":"yes"}})",
         other("tool_call_completed")},
        {R"({"type":"permission_requested","requestId":"r1","toolName":"Bash"})",
         other("permission_requested")},
        {R"({"type":"questions_asked","requestId":"r2","questions":[{"question":"q","options":[]}]})",
         other("questions_asked")},
        {R"({"type":"background_tasks_changed","tasks":[{"taskType":"shell"}]})",
         other("background_tasks_changed")},
        {R"({"type":"issue_approved","cardId":"k","number":1.5})", other("issue_approved")},
        {R"({"type":"learned","commit":"abc","files":[{"path":"a"}]})", other("learned")},
        {R"({"type":"reaction","messageId":"m"})", other("reaction")},
        {R"({"type":"merge_card","taskId":"s1","title":"T","projectPath":"/p","branch":"b","number":4})",
         other("merge_card")},
        {R"({"type":"Assistant_Text","text":"t"})", other("Assistant_Text")},
        {R"({"text":"no type"})", other("unknown")},
        {R"({"type":7,"text":"numeric type"})", other("unknown")},
        {R"({"type":null})", other("unknown")},
    });
}

// The opposite of the test above: here a missing or mistyped key costs only its own member, and
// the kind survives. Which keys are tolerant differs by kind: a numeric "title" is dropped from a
// started task but fails a started tool call.
TEST(PayloadTest, TolerantReadsFallBackToTheirDefaults) {
    using P = Payload;
    // A turn counts as failed when its status is "error", unless the stop reason is
    // "aborted_by_user"; "cancelled" is no failure. The "from" object stands or falls as a whole:
    // a null "sessionId" leaves the title in place, but the number under "n" loses both the title
    // and the bot id. A tool type that is missing or not text becomes "other", and an agent id of
    // the wrong type becomes empty text.
    expectPayloads({
        {R"({"type":"turn_completed","status":"error","stopReason":"aborted_by_user"})",
         {P::TurnCompleted{false, {}}}},
        {R"({"type":"turn_completed","status":"error"})", {P::TurnCompleted{true, {}}}},
        {R"({"type":"turn_completed","status":"error","stopReason":"max_tokens"})",
         {P::TurnCompleted{true, {}}}},
        {R"({"type":"turn_completed","status":"cancelled"})", {P::TurnCompleted{false, {}}}},
        {R"({"type":"user_message","text":"hi","from":{"title":"Parent","sessionId":null}})",
         {P::UserMessage{"hi", "Parent", {}, false, {}, false, {}}}},
        {R"({"type":"user_message","text":"hi","from":{"title":"Parent","botId":"b","n":1}})",
         {P::UserMessage{"hi", {}, {}, false, {}, false, {}}}},
        {R"({"type":"user_message","text":"hi","queued":"yes","kickoff":1,"from":"Parent"})",
         {P::UserMessage{"hi", {}, {}, false, {}, false, {}}}},
        {R"({"type":"tool_call_started","callId":"c","name":"n"})",
         {P::ToolStarted{"c", "n", "other", JSON(), {}}}},
        {R"({"type":"tool_call_started","callId":"c","name":"n","toolType":3,"input":null})",
         {P::ToolStarted{"c", "n", "other", JSON(), {}}}},
        {R"({"type":"subagent_started","agentId":5,"label":false})", {P::SubagentStarted{"", {}, {}}}},
        {R"({"type":"subagent_progress"})", {P::SubagentProgress{"", {}}}},
        {R"({"type":"subagent_completed","agentId":[]})", {P::SubagentCompleted{""}}},
        {R"({"type":"task_started","taskId":"s","title":9})", {P::TaskStarted{"s", {}}}},
        {R"({"type":"reaction","messageId":"m","emoji":"e"})", {P::Reaction{"m", "e", false}}},
    });
}

// Only the boolean true under "structured" and "_cut" sets the flag; the number 1 does not. A
// "structured" value that is an array or null leaves the flag false and does not fail the result.
TEST(PayloadTest, ToolResultCutOnlyForStructuredCutTrue) {
    struct CutCase {
        const char* result;
        bool cut;
    };
    const CutCase cases[] = {
        {R"({"text":"t","structured":{"_cut":true}})", true},
        {R"({"text":"t","structured":{"_cut":1}})", false},
        {R"({"text":"t","structured":{"_cut":false}})", false},
        {R"({"text":"t","structured":{"other":true}})", false},
        {R"({"text":"t","structured":[true]})", false},
        {R"({"text":"t","structured":null})", false},
        {R"({"text":"t"})", false},
    };
    for (const CutCase& c : cases) {
        const auto result = tryDecode<ToolResult>(c.result);
        // Must come before the arrow accesses below, because a failed read leaves nothing to look
        // into. ASSERT also leaves the test, so later rows do not run after such a failure.
        ASSERT_TRUE(result) << c.result;
        EXPECT_EQ(result->cut, c.cut) << c.result;
        EXPECT_FALSE(result->isError) << c.result;
    }
}

// Elements are judged one by one, unlike the lists of tasks or lessons, where a bad element fails
// the payload.
TEST(PayloadTest, ImagesKeepOnlyElementsThatRead) {
    const Payload payload = payloadOf(R"({"type":"user_message","text":"look",
        "images":[{"path":"/tmp/a.png"},"bare text",{"url":5},{},
                  {"url":"https://x/b.jpg","mimeType":"image/jpeg"}]})");
    ASSERT_TRUE(payload.as<Payload::UserMessage>());
    // Five elements give three images in their old order. The bare text and the numeric "url" do
    // not read and are left out, but the empty object stays as an image with nothing set, since
    // all three of its fields are optional.
    EXPECT_EQ(payload.as<Payload::UserMessage>()->images,
              (std::vector<ImageRef>{{"/tmp/a.png", std::nullopt, std::nullopt},
                                     {},
                                     {std::nullopt, "https://x/b.jpg", "image/jpeg"}}));

    // A list of the wrong shape counts as no images, and the tool result around it must still
    // read.
    for (const char* images : {R"("images":null)", R"("images":"a.png")", R"("images":{})"}) {
        const auto result = tryDecode<ToolResult>(std::string(R"({"text":"t",)") + images + "}");
        ASSERT_TRUE(result) << images;
        EXPECT_TRUE(result->images.empty()) << images;
    }
}

// Transience hangs on the exact type text. These four types have no kind of their own, so they
// arrive as Other, and their text is what tells them from an unknown type that has to be kept.
TEST(PayloadTest, OnlyFourOtherTypesAreTransient) {
    // The loop variable is a std::string so that the + below joins text; with plain literals it
    // would try to add two pointers and not compile.
    for (const std::string type : {"delta", "usage_update", "model_request_started", "repo_changed"}) {
        const Payload payload = payloadOf(R"({"type":")" + type + R"(","text":"x"})");
        EXPECT_EQ(payload, other(type));
        EXPECT_TRUE(payload.isTransient()) << type;
    }
    // Near misses: no type, another case, a longer name, and "delta" as the content of a known
    // kind rather than as its type.
    for (const char* json :
         {R"({"text":"x"})", R"({"type":"Delta"})", R"({"type":"delta_v2"})",
          R"({"type":"assistant_text","text":"delta"})", R"({"type":"error","message":"delta"})"}) {
        EXPECT_FALSE(payloadOf(json).isTransient()) << json;
    }
}

static_assert(testing::hashable<ImageRef, ToolResult, Lesson, BackgroundTask>,
              "the records of agent events hash like every wire value");

// An event needs "id", "sessionId" and a payload that is an object. What that object holds cannot
// fail the event: here an assistant text without "text" becomes Other, and the event's own fields
// are kept.
TEST(AgentEventTest, ReadsItsOwnFieldsStrictly) {
    const auto event = tryDecode<AgentEvent>(
        R"({"id":"e1","sessionId":"s1","ts":"2026-12-15T10:09:06Z","harness":"codex",
            "subagent":{"id":"a"},"payload":{"type":"assistant_text"}})");
    EXPECT_EQ(event, (AgentEvent{"e1", "s1", "2026-12-15T10:09:06Z", "codex", JSON(JSON::Object{{"id", "a"}}),
                                 other("assistant_text")}))
        << "a malformed payload does not fail its event";

    struct FailCase {
        const char* name;
        const char* json;
        bool reads;
    };
    // An empty payload object is enough to read, as it becomes Other with "unknown". An array, a
    // null or no payload at all fails the event, and so does an optional field such as "ts" when
    // it is present with another type.
    const FailCase cases[] = {
        {"subagent null is absent", R"({"id":"e","sessionId":"s","subagent":null,"payload":{}})", true},
        {"payload an array", R"({"id":"e","sessionId":"s","payload":[]})", false},
        {"payload missing", R"({"id":"e","sessionId":"s"})", false},
        {"payload null", R"({"id":"e","sessionId":"s","payload":null})", false},
        {"id missing", R"({"sessionId":"s","payload":{}})", false},
        {"ts of another type", R"({"id":"e","sessionId":"s","ts":1,"payload":{}})", false},
    };
    for (const FailCase& c : cases) {
        EXPECT_EQ(tryDecode<AgentEvent>(c.json).has_value(), c.reads) << c.name;
    }
    // The optional itself must be empty; one that holds a JSON null would be a different value and
    // compare unequal.
    EXPECT_EQ(tryDecode<AgentEvent>(R"({"id":"e","sessionId":"s","subagent":null,"payload":{}})")->subagent,
              std::nullopt);
}

// A page is all or nothing: an event that does not read is not skipped, as a bad image is, but
// fails the events beside it too.
TEST(SnapshotTest, OneBadEventFailsThePage) {
    const auto page = tryDecode<Snapshot>(
        R"({"events":[{"id":"e1","sessionId":"s","payload":{"type":"delta"}},
                      {"id":"e2","sessionId":"s","payload":{"type":"error","message":"m"}}],"olderBefore":40})");
    ASSERT_TRUE(page);
    // Guards the index below, which would reach past the end of a shorter list.
    ASSERT_EQ(page->events.size(), 2u);
    EXPECT_EQ(page->events[1].payload, (Payload{Payload::Error{"m"}}));
    EXPECT_EQ(page->olderBefore, 40);

    // The first read shows that "olderBefore" may be absent. The failing ones are an event without
    // "sessionId", a page without "events", and 2.5 where a whole number is needed.
    EXPECT_EQ(tryDecode<Snapshot>(R"({"events":[]})")->olderBefore, std::nullopt);
    EXPECT_FALSE(tryDecode<Snapshot>(R"({"events":[{"id":"e1","payload":{}}]})"));
    EXPECT_FALSE(tryDecode<Snapshot>(R"({"olderBefore":3})"));
    EXPECT_FALSE(tryDecode<Snapshot>(R"({"events":[],"olderBefore":2.5})"));
}

// Covers the records that have a fields() list. ToolResult has none and hashes its members by
// name, so a member added there must also be added to its hashValue by hand.
TEST(AgentEventTest, EveryFieldOfItsPlainRecordsTakesPartInEqualityHashAndWireForm) {
    EXPECT_EQ(fieldsLeftOut(ImageRef{"/tmp/shot.png", "https://h/shot.png", "image/png"}), Misses{});
    EXPECT_EQ(fieldsLeftOut(Lesson{"notes/build.md", "note", "added", "How the build runs"}), Misses{});
    EXPECT_EQ(fieldsLeftOut(BackgroundTask{"t1", "shell", "npm run dev"}), Misses{});
}

}  // namespace
}  // namespace island
