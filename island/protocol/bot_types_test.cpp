/*
 * Decodes bot values from JSON and pins down which damage fails a value and which is forgiven.
 * Bots, avatars, previews and single rows are strict: a missing required key fails the value and
 * whatever list holds it. Stalls are tolerant below their two ids, so most of their cases start
 * from one good object, damage one part with `edited` and count what is left. The closing test
 * runs filled values through `fieldsLeftOut` to show that the field lists cover equality, hash and
 * wire form.
 */
#include "island/protocol/bot_types.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using Misses = std::vector<std::string>;
using testing::edited;
using testing::fieldsLeftOut;
using testing::tryDecode;

// Checked while compiling, so a bot type that loses its hash stops the build rather than failing a
// test.
static_assert(testing::hashable<BotAvatar, Bot, BotPreview, StallRow, BotStalls>,
              "bot values hash like every wire value");

TEST(BotTest, OptionalPartsReadAndWriteBack) {
    const auto bare = tryDecode<Bot>(R"({"id":"b1","name":"Scout","path":"/w/scout","welcome":null})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->avatar, std::nullopt);
    EXPECT_EQ(bare->welcome, std::nullopt);
    EXPECT_EQ(bare->greeting, std::nullopt);
    // Empty optionals are left out when written. The null `welcome` therefore does not come back
    // as null: absent and null read as the same value.
    EXPECT_EQ(decode<JSON>(encode(*bare)),
              JSON(JSON::Object{{"id", "b1"}, {"name", "Scout"}, {"path", "/w/scout"}}));

    const char* fullJSON =
        R"({"id":"b1","name":"Scout","path":"/w","avatar":{"shape":"blob","hue":0.25},"welcome":"Hi",
            "greeting":[]})";
    const auto full = tryDecode<Bot>(fullJSON);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->avatar, (BotAvatar{"blob", 0.25}));
    EXPECT_EQ(full->welcome, "Hi");
    EXPECT_EQ(full->greeting, std::vector<std::string>{}) << "an empty greeting is kept, not absent";
    EXPECT_EQ(decode<JSON>(encode(*full)), decode<JSON>(fullJSON));

    // `avatar` may be absent, but one that is present must be whole: without `hue` the bot fails,
    // even though the struct gives `hue` a default of 0.
    EXPECT_FALSE(tryDecode<Bot>(R"({"id":"b1","name":"Scout","path":"/w","avatar":{"shape":"blob"}})"));
    EXPECT_FALSE(tryDecode<std::vector<Bot>>(
        R"([{"id":"b0","name":"A","path":"/a"},{"id":"b1","name":"S","path":"/w","avatar":{"shape":"blob"}}])"))
        << "one bad avatar fails the whole list";
}

// 0.0 and -0.0 compare equal but differ in their bits, so a hash taken from the raw bits would
// break the rule that equal values hash alike, and hashed sets would hold both.
TEST(BotTest, AvatarHueOfMinusZeroHashesAsZero) {
    const BotAvatar zero{"blob", 0.0};
    const BotAvatar minusZero{"blob", -0.0};
    EXPECT_EQ(zero, minusZero);
    EXPECT_EQ(hashValue(zero), hashValue(minusZero));
}

TEST(BotPreviewTest, RepliesAreRequired) {
    EXPECT_EQ(tryDecode<BotPreview>(R"({"text":null,"replies":3})"),
              (BotPreview{std::nullopt, 3, std::nullopt}));
    // The default of 0 in the struct does not stand in for a missing `replies` on the wire.
    EXPECT_FALSE(tryDecode<BotPreview>(R"({"text":"hi"})"));
    EXPECT_EQ(tryDecode<BotPreview>(R"({"text":"hi","replies":2,"plain":true})"),
              (BotPreview{"hi", 2, true}));
    const BotPreview preview{"hi", 2, false};
    EXPECT_EQ(tryDecode<BotPreview>(encode(preview)), preview);
    const auto previews =
        tryDecode<std::map<std::string, BotPreview>>(R"({"s1":{"replies":1},"s2":{"replies":0}})");
    ASSERT_TRUE(previews);
    EXPECT_EQ(previews->at("s2").replies, 0);
}

// The smallest session these tests use. It must stay above `row`, which copies it: globals in one
// source file are initialized from top to bottom.
const JSON::Object item{
    {"sessionId", "s1"},        {"harness", "codex"},    {"cwd", "/w"},
    {"projectPath", "/w"},      {"title", "T"},          {"model", "gpt"},
    {"permissionMode", "auto"}, {"status", "completed"}, {"modified", "2026-12-15T10:09:06Z"},
};
// A complete row without its optional keys `need`, `pr`, `machine` and `repo`; tests add or remove
// keys on copies made by `edited`.
const JSON::Object row{
    {"key", "k1"},           {"kind", "review"}, {"checking", false},
    {"since", 1765793346.5}, {"item", item},     {"offline", false},
};

// Three rows go in and the middle one has lost its `item`, so k1 and k3 remain, in their old
// order.
TEST(BotStallsTest, RowsTasksAndJudgedAreTolerant) {
    const JSON::Object stalls{
        {"botId", "b1"},
        {"chatId", "c1"},
        {"rows", JSON::Array{row, edited(row, {{"item", std::nullopt}}), edited(row, {{"key", "k3"}})}},
        {"tasks", 2},
        {"judged", JSON::Array{"k1"}},
    };
    const auto read = tryDecode<BotStalls>(JSON(stalls));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->rows.size(), 2u) << "the row without an item is dropped";
    EXPECT_EQ(read->rows[0].key, "k1");
    EXPECT_EQ(read->rows[1].key, "k3");
    EXPECT_EQ(read->rows[0].since, 1765793346.5);
    EXPECT_EQ(read->tasks, 2);
    EXPECT_EQ(read->judged, std::vector<std::string>{"k1"});

    struct Case {
        const char* name;
        JSON json;
        size_t rows;
        std::int64_t tasks;
        size_t judged;
    };
    // The numbers are the rows, tasks and judged left after the damage. The undamaged input gives
    // 2, 2 and 1, so a number that differs shows what that damage cost. Removing a key is written
    // as `std::nullopt`, while `JSON()` puts a null there. Tolerance works per row in `rows` but
    // on the whole of `judged`: one number among its texts loses k1 too. `tasks` is not rounded or
    // converted, so 2.5 and "2" both give 0.
    const Case cases[] = {
        {"without tasks and judged", edited(stalls, {{"tasks", std::nullopt}, {"judged", std::nullopt}}), 2,
         0, 0},
        {"fractional tasks", edited(stalls, {{"tasks", 2.5}}), 2, 0, 1},
        {"tasks as text", edited(stalls, {{"tasks", "2"}}), 2, 0, 1},
        {"judged holding a number", edited(stalls, {{"judged", JSON::Array{"k1", 3}}}), 2, 2, 0},
        {"rows not an array", edited(stalls, {{"rows", JSON::Object{}}}), 0, 2, 1},
        {"rows null", edited(stalls, {{"rows", JSON()}}), 0, 2, 1},
        {"a row whose pr is null", edited(stalls, {{"rows", JSON::Array{edited(row, {{"pr", JSON()}})}}}), 1,
         2, 1},
        {"a row whose pr lacks a number is dropped",
         edited(stalls, {{"rows", JSON::Array{edited(row, {{"pr", JSON::Object{{"headRefName", "b"}}}})}}}),
         0, 2, 1},
    };
    for (const Case& c : cases) {
        const auto tolerant = tryDecode<BotStalls>(c.json);
        ASSERT_TRUE(tolerant) << c.name;
        EXPECT_EQ(tolerant->rows.size(), c.rows) << c.name;
        EXPECT_EQ(tolerant->tasks, c.tasks) << c.name;
        EXPECT_EQ(tolerant->judged.size(), c.judged) << c.name;
    }
    EXPECT_EQ(tryDecode<StallRow>(edited(row, {{"pr", JSON()}}))->pr, std::nullopt) << "a null pr is no mark";
    // The ids have no fallback: a missing `chatId` or a `botId` of the wrong type fails the value,
    // since the stalls could not be tied to a chat.
    EXPECT_FALSE(tryDecode<BotStalls>(edited(stalls, {{"chatId", std::nullopt}})));
    EXPECT_FALSE(tryDecode<BotStalls>(edited(stalls, {{"botId", 1}})));
}

TEST(StallRowTest, EveryKeyReads) {
    const JSON::Object mark{
        {"number", 42},    {"headRefName", "b"},       {"isDraft", false},
        {"state", "OPEN"}, {"checksState", "PASSING"},
    };
    const auto read = tryDecode<StallRow>(edited(
        row, {{"need", "review"}, {"pr", mark}, {"machine", "mini"}, {"repo", "o/r"}, {"checking", true}}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->need, "review");
    // The nested mark, like the item below, is compared with the same JSON decoded by itself, so
    // the row must read it by the same rules.
    EXPECT_EQ(read->pr, tryDecode<PrMark>(JSON(mark)));
    EXPECT_EQ(read->machine, "mini");
    EXPECT_EQ(read->repo, "o/r");
    EXPECT_TRUE(read->checking);
    EXPECT_EQ(read->item, tryDecode<SessionItem>(JSON(item)));
}

TEST(BotStallsTest, EqualityGoesIntoRows) {
    const BotStalls a =
        *tryDecode<BotStalls>(edited({{"botId", "b"}, {"chatId", "c"}}, {{"rows", JSON::Array{row}}}));
    // A copy that differs only in a title two levels down, inside the item of its first row.
    // Equality has to descend that far to tell them apart.
    BotStalls b = a;
    b.rows[0].item.title = "Other";
    EXPECT_NE(a, b);
    // The second `a` is a duplicate and adds nothing, so three values make a set of two.
    EXPECT_EQ((std::unordered_set<BotStalls, Hash>{a, b, a}.size()), 2u);
}

TEST(BotTypesTest, EveryFieldTakesPartInEqualityHashAndWireForm) {
    // The stalled rows are read by rules of their own; what their field list writes must still read back.
    SessionItem item;
    // Only two members are set here; the rest of the item keeps its defaults.
    item.sessionId = "s1";
    item.title = "Fix the build";
    // The row's own optionals are all filled and its flags are true, unlike their defaults, so a
    // field dropped on the way would show as a difference.
    const StallRow row{.key = "k1",
                       .kind = "pr",
                       .checking = true,
                       .since = 1765793346.5,
                       .need = "Review",
                       .pr = PrMark{42, "fix", false, "OPEN", "PASSING", "u", "MERGEABLE", "CLEAN",
                                    "APPROVED", std::nullopt},
                       .item = item,
                       .machine = "mini",
                       .offline = true,
                       .repo = "o/r"};
    const BotAvatar avatar{"blob", 0.25};
    EXPECT_EQ(fieldsLeftOut(avatar), Misses{});
    EXPECT_EQ(fieldsLeftOut(Bot{"b1", "Scout", "/w/scout", avatar, "Hi", std::vector<std::string>{"Hello"}}),
              Misses{});
    EXPECT_EQ(fieldsLeftOut(BotPreview{"hi", 2, true}), Misses{});
    EXPECT_EQ(fieldsLeftOut(row), Misses{});
    // 3 and k0 differ from the fallbacks on purpose. The tolerant read turns a lost `tasks` or
    // `judged` into 0 or empty without failing, which would go unnoticed if those were the values
    // written.
    EXPECT_EQ(fieldsLeftOut(BotStalls{"b1", "c1", {row}, 3, {"k0"}}), Misses{});
}

}  // namespace
}  // namespace island
