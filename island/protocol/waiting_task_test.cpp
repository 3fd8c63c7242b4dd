/*
 * Checks how a list of waiting tasks is read: which keys are optional, what makes the list fail,
 * and which differences equality and hashing must notice. The cases start from the complete
 * task(), change it with edited, where std::nullopt removes a key and JSON() sets it to null, and
 * decode it inside a list as the real file would be.
 */
#include "island/protocol/waiting_task.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using testing::edited;
using testing::tryDecode;

// A pull request that reads, kept separate from task() so that a case can break one of its keys
// and put it back under "pr".
JSON::Object pr() {
    return JSON::Object{{"number", 7},
                        {"headRefName", "fix"},
                        {"isDraft", false},
                        {"state", "OPEN"},
                        {"checksState", "PASSING"}};
}

// Sets every key, optional ones included, so removing or replacing one is the only difference from
// a task that reads.
JSON::Object task() {
    return JSON::Object{{"id", "t1"},
                        {"title", "Fix it"},
                        {"projectPath", "vorn://m1/src/a"},
                        {"modified", "2026-01-01T10:00:00Z"},
                        {"need", "Review the plan"},
                        {"ready", true},
                        {"pr", JSON(pr())}};
}

// What the desktop app's file holds: one task, changed as each case says, in a list.
std::optional<std::vector<WaitingTask>> file(const JSON& element) {
    return tryDecode<std::vector<WaitingTask>>(JSON(JSON::Array{element}));
}

// Each row holds two spellings that must give equal tasks with equal hashes. The last row shows
// that unknown keys, even nested ones, leave no trace in the result.
TEST(WaitingTaskTest, AbsentAndNullOptionalsReadAlike) {
    struct Case {
        const char* name;
        JSON a;
        JSON b;
    };
    const Case cases[] = {
        {"need", edited(task(), {{"need", JSON()}}), edited(task(), {{"need", std::nullopt}})},
        {"pr", edited(task(), {{"pr", JSON()}}), edited(task(), {{"pr", std::nullopt}})},
        {"extra keys", edited(task(), {{"branch", "x"}, {"nested", JSON(JSON::Object{{"k", 1}})}}),
         JSON(task())},
    };
    for (const Case& c : cases) {
        const auto a = file(c.a);
        const auto b = file(c.b);
        ASSERT_TRUE(a && b) << c.name;
        EXPECT_EQ(*a, *b) << c.name;
        EXPECT_EQ(hashValue(a->front()), hashValue(b->front())) << c.name;
    }
    // Equality alone would also hold if both sides kept some value, so this confirms that null and
    // absent really leave the fields empty.
    const auto bare = file(edited(task(), {{"need", JSON()}, {"pr", std::nullopt}}));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->front().need);
    EXPECT_FALSE(bare->front().pr);
}

// One bad element makes the whole file unreadable, which the shell treats as a missing file.
TEST(WaitingTaskTest, ABadElementFailsTheWholeFile) {
    struct Case {
        const char* name;
        JSON element;
    };
    // An optional field may be absent but not malformed: need as a number, or pr without its
    // number or branch, fails just like a missing title.
    const Case cases[] = {
        {"no ready", edited(task(), {{"ready", std::nullopt}})},
        {"ready as text", edited(task(), {{"ready", "true"}})},
        {"no title", edited(task(), {{"title", std::nullopt}})},
        {"a number for a text", edited(task(), {{"modified", 20260101}})},
        {"need not a text", edited(task(), {{"need", 3}})},
        {"pr without its number", edited(task(), {{"pr", edited(pr(), {{"number", std::nullopt}})}})},
        {"pr without its branch", edited(task(), {{"pr", edited(pr(), {{"headRefName", std::nullopt}})}})},
        {"pr not an object", edited(task(), {{"pr", "#7"}})},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(file(JSON(task()))) << "the unchanged task reads";
        // The good task comes first, so the failure must come from the second element, and the
        // readable one before it is not returned alone.
        const JSON list(JSON::Array{JSON(task()), c.element});
        EXPECT_FALSE(tryDecode<std::vector<WaitingTask>>(list)) << c.name;
    }
}

// modified is compared as text, so one second's difference makes two distinct tasks.
TEST(WaitingTaskTest, RecordsDifferingOnlyInTheirTimeDiffer) {
    const auto a = file(JSON(task()));
    const auto b = file(edited(task(), {{"modified", "2026-01-01T10:00:01Z"}}));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->front(), b->front());
    // A time that is not ISO 8601 still reads: the card only shows no age.
    const auto odd = file(edited(task(), {{"modified", "yesterday"}}));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->front().modified, "yesterday");
    // The repeated first task is dropped, so three inserts leave two.
    std::unordered_set<WaitingTask, Hash> seen{a->front(), b->front(), a->front()};
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace island
