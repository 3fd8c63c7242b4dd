/*
 * Checks the marks a Store shows for its sessions, from answers set on the test server before the
 * Store starts and connects. A last test compares `Marks` values with no Store at all.
 */
#include "island/store/store_fixture.h"

using namespace island::testing_store;

namespace island {
namespace {

using SessionMarks = StoreTest;

TEST_F(SessionMarks, FollowTheIndexTheAsksAndTheBranchesMark) {
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{
                  with(item("done", "complete", "2026-01-01T10:00:00Z", "/one"), "branch", "feature"),
                  item("working", "in_progress"),
                  item("shouting", "Complete"),
                  item("past", "completed"),
                  item("asking", "in_progress"),
              }));
    // Number 12 belongs to the branch "feature", which only the session "done" is given.
    server.on("pr_marks", Answer::ok(QJsonArray{mark("feature", "OPEN", false, 12)}));
    startConnected();
    deliver("agent_event", event("e1", "asking", permission("r1")));
    // Stops here if the ask was not filed, since the "asking" row below would then fail for
    // another reason than the marks.
    ASSERT_TRUE(store->asks().contains(key("asking")));

    struct Case {
        const char* id;
        bool asking, unread, busy;
        std::optional<std::int64_t> pr;
    };
    // The marks do not exclude each other: "asking" is busy too, as its status is still
    // "in_progress". "unknown" is not in the index, so all of its marks are clear.
    const Case cases[] = {
        {"done", false, true, false, 12},
        {"working", false, false, true, std::nullopt},
        {"shouting", false, false, false, std::nullopt},  // status words are compared exactly
        {"past", false, false, false, std::nullopt},
        {"asking", true, false, true, std::nullopt},
        {"unknown", false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const Marks marks = store->marks(key(c.id));
        EXPECT_EQ(marks.asking, c.asking) << c.id;
        EXPECT_EQ(marks.unread, c.unread) << c.id;
        EXPECT_EQ(marks.busy, c.busy) << c.id;
        EXPECT_EQ(marks.pr ? std::optional(marks.pr->number) : std::nullopt, c.pr) << c.id;
    }
}

TEST_F(SessionMarks, ASessionWithoutABranchHasNoMarkWhateverItsProjectHolds) {
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{item("plain", "complete", "2026-01-01T10:00:00Z", "/one")}));
    // The item names no branch, so neither of these may be shown for it.
    server.on("pr_marks", Answer::ok(QJsonArray{mark("main"), mark("feature")}));
    startConnected();
    EXPECT_EQ(store->marks(key("plain")), (Marks{false, true, false, std::nullopt}));
}

TEST(MarksValue, DifferInAnyFieldOfThePullRequestMark) {
    PrMark passing;
    passing.number = 3;
    passing.state = "OPEN";
    passing.checksState = "PASSING";
    PrMark failing = passing;
    // The number and state stay equal, so the comparison must reach the checks.
    failing.checksState = "FAILING";
    EXPECT_NE((Marks{false, false, true, passing}), (Marks{false, false, true, failing}));
    EXPECT_EQ((Marks{false, false, true, passing}), (Marks{false, false, true, passing}));
}

}  // namespace
}  // namespace island
