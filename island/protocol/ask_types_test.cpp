/*
 * Checks that permission requests and questions read from the flat wire form, which faults fail
 * them, and that all their fields count in equality and hash. The permission tests start from one
 * valid request and change a key or two through edited, so a failing row differs from a good
 * request only in what its name says. The question tests spell out their JSON instead.
 */
#include "island/protocol/ask_types.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using Misses = std::vector<std::string>;
using testing::edited;
using testing::fieldsLeftOut;
using testing::tryDecode;

// Has no "kind" while the option below has one, so the shared request covers both forms of an
// option.
const JSON::Object allow{{"id", "o1"}, {"label", "Allow"}, {"behavior", "allow"}};
const JSON::Object deny{{"id", "o2"}, {"label", "Deny"}, {"behavior", "deny"}, {"kind", "reject_once"}};
// Must stay below the two options: globals of one source file are initialized from top to bottom,
// and this one copies both.
const JSON::Object request{
    {"type", "permission_requested"},
    {"requestId", "r1"},
    {"toolName", "Bash"},
    {"options", JSON::Array{allow, deny}},
};

static_assert(
    testing::hashable<PermissionOption, PermissionRequest, QuestionOption, Question, QuestionsRequest>,
    "asks hash like every wire value");

// The "type" key belongs to the payload around the request and must not disturb the read. A null
// "displayName" and a missing "title" both come out as absent.
TEST(PermissionRequestTest, ReadsFlatBesideTheType) {
    const auto read = tryDecode<PermissionRequest>(
        edited(request, {{"displayName", JSON()}, {"input", JSON::Object{{"command", "make"}}}}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->requestId, "r1");
    EXPECT_EQ(read->displayName, std::nullopt);
    EXPECT_EQ(read->title, std::nullopt);
    EXPECT_EQ(read->input, JSON(JSON::Object{{"command", "make"}}));
    EXPECT_EQ(read->options, (std::vector<PermissionOption>{{"o1", "Allow", "allow", std::nullopt},
                                                            {"o2", "Deny", "deny", "reject_once"}}));

    const auto named = tryDecode<PermissionRequest>(edited(
        request, {{"displayName", "Shell"}, {"title", "Run make"}, {"description", "Builds the app"}}));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->displayName, "Shell");
    EXPECT_EQ(named->title, "Run make");
    EXPECT_EQ(named->description, "Builds the app");
}

// Optional keys may be absent or null but not of another type, so a "title" that is an array
// fails. A bad option fails the request rather than dropping out of the list.
TEST(PermissionRequestTest, FailureRules) {
    struct Case {
        const char* name;
        JSON json;
        bool reads;
    };
    // In an edit, std::nullopt takes the key away, while JSON() sets it to null. For a required
    // key such as "toolName" the null fails as well.
    const Case cases[] = {
        {"no options offered", edited(request, {{"options", JSON::Array{}}}), true},
        {"options missing", edited(request, {{"options", std::nullopt}}), false},
        {"an option whose kind is a number",
         edited(request, {{"options", JSON::Array{edited(deny, {{"kind", 1}})}}}), false},
        {"an option without behavior",
         edited(request, {{"options", JSON::Array{edited(allow, {{"behavior", std::nullopt}})}}}), false},
        {"title of another type", edited(request, {{"title", JSON::Array{}}}), false},
        {"toolName null", edited(request, {{"toolName", JSON()}}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tryDecode<PermissionRequest>(c.json).has_value(), c.reads) << c.name;
    }
    EXPECT_EQ(tryDecode<PermissionRequest>(edited(request, {{"input", JSON()}}))->input, std::nullopt)
        << "a null input is absent, not the JSON null";
}

// Both requests hold the same two options, so only their order can tell them apart.
TEST(PermissionRequestTest, OptionOrderMatters) {
    const PermissionRequest forward = *tryDecode<PermissionRequest>(JSON(request));
    const PermissionRequest backward =
        *tryDecode<PermissionRequest>(edited(request, {{"options", JSON::Array{deny, allow}}}));
    EXPECT_NE(forward, backward);
    // Three insertions leave two elements: the second "forward" is equal to the first and is
    // dropped, while "backward" stays. This needs hash and equality to agree.
    EXPECT_EQ((std::unordered_set<PermissionRequest, Hash>{forward, backward, forward}.size()), 2u);
}

TEST(QuestionsRequestTest, ReadsAndFails) {
    const auto read = tryDecode<QuestionsRequest>(R"({"type":"questions_asked","requestId":"r2","questions":[
        {"question":"Which?","header":"Pick","multiSelect":false,"freeText":false,
         "options":[{"label":"A","description":"first"},{"label":"B"}]},
        {"question":"More?","multiSelect":true,"options":[]}]})");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->questions.size(), 2u);
    EXPECT_EQ(read->questions[0],
              (Question{"Which?", "Pick", false, {{"A", "first"}, {"B", std::nullopt}}, false}));
    // The missing key must not be filled in with true or false while reading.
    EXPECT_EQ(read->questions[1].freeText, std::nullopt);

    // An empty list of questions is valid. The failures that follow lie one and two levels down,
    // in a question without "multiSelect" and in an option without "label", and both reach the
    // request.
    EXPECT_TRUE(tryDecode<QuestionsRequest>(R"({"requestId":"r","questions":[]})"));
    EXPECT_FALSE(
        tryDecode<QuestionsRequest>(R"({"requestId":"r","questions":[{"question":"q","options":[]}]})"))
        << "a question without multiSelect";
    EXPECT_FALSE(tryDecode<QuestionsRequest>(
        R"({"requestId":"r","questions":[{"question":"q","multiSelect":true,"options":[{"description":"d"}]}]})"));
}

TEST(AskTypesTest, EveryFieldTakesPartInEqualityHashAndWireForm) {
    // An ask is answered and dismissed by what compares and hashes the same, so a field left out of either
    // would let a changed ask pass for the one already shown.
    const PermissionOption option{"o2", "Deny", "deny", "reject_once"};
    // All the optional members are set here and the list has an element, so no field is checked
    // merely as absent or empty.
    const Question question{"Which?", "Pick", true, {{"A", "first"}}, false};
    EXPECT_EQ(fieldsLeftOut(option), Misses{});
    EXPECT_EQ(fieldsLeftOut(PermissionRequest{"r1",
                                              "Bash",
                                              "Shell",
                                              "Run make",
                                              "Builds the app",
                                              JSON(JSON::Object{{"command", "make"}}),
                                              {option}}),
              Misses{});
    EXPECT_EQ(fieldsLeftOut(QuestionOption{"A", "first"}), Misses{});
    EXPECT_EQ(fieldsLeftOut(question), Misses{});
    EXPECT_EQ(fieldsLeftOut(QuestionsRequest{"r2", {question}}), Misses{});
}

}  // namespace
}  // namespace island
