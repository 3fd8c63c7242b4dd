/*
 * Decodes short JSON replies to pin down which keys may be absent and which values are refused,
 * and checks that fields() of both reply types leaves no member out.
 */
#include "island/store/requests.h"

#include <gtest/gtest.h>

#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using Misses = std::vector<std::string>;
using testing::fieldsLeftOut;
using testing::tryDecode;

TEST(RequestRepliesTest, ReadTheirKeys) {
    struct Case {
        const char* json;
        std::optional<WorkStatus> status;
    };
    const Case cases[] = {
        {R"({"branch":"fix-build","dirty":3})", WorkStatus{"fix-build", 3}},
        {R"({"branch":null})", WorkStatus{}},
        {R"({"dirty":"3"})", std::nullopt},
    };
    // An empty `status` stands for a failed read, which differs from a WorkStatus with both
    // members empty.
    for (const Case& c : cases) EXPECT_EQ(tryDecode<WorkStatus>(c.json), c.status) << c.json;

    EXPECT_EQ(tryDecode<WorktreeDisposition>(R"({"exists":true,"changedFiles":2,"unpushedCommits":1})"),
              (WorktreeDisposition{true, 2, 1}));
    EXPECT_FALSE(tryDecode<WorktreeDisposition>(R"({"exists":true,"changedFiles":2})"))
        << "every count is required";
}

// Every member is given a value other than its default.
TEST(RequestRepliesTest, EveryFieldTakesPartInEqualityHashAndWireForm) {
    EXPECT_EQ(fieldsLeftOut(WorkStatus{"fix-build", 3}), Misses{});
    EXPECT_EQ(fieldsLeftOut(WorktreeDisposition{true, 2, 1}), Misses{});
}

}  // namespace
}  // namespace island
