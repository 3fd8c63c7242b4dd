/*
 * Checks which JSON the pull-request values and cards accept, that marks survive a round trip, and
 * that every member counts in comparison. Most mark tests start from two valid JSON objects,
 * listing and mark, and change one or two keys through edited, so a failure points at that change.
 * tryDecode gives an empty optional where a read fails, which lets good and bad input be checked
 * alike. The last test runs each type through fieldsLeftOut to find members missing from its field
 * list.
 */
#include "island/protocol/pull_request_types.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using Misses = std::vector<std::string>;
using testing::edited;
using testing::fieldsLeftOut;
using testing::tryDecode;

// Only the nine required keys: authorAvatar is left out, so tests that need it add it themselves.
const JSON::Object listing{
    {"title", "Fix build"},
    {"author", "ada"},
    {"updatedAt", "2026-12-15T10:09:06Z"},
    {"additions", 10},
    {"deletions", 2},
    {"commentCount", 0},
    {"isCrossRepository", false},
    {"viewerDidAuthor", true},
    {"reviewRequested", false},
};
// The five required keys alone. The round-trip test relies on this, as it expects a bare mark to
// be written back as exactly this object.
const JSON::Object mark{
    {"number", 42},    {"headRefName", "fix-build"}, {"isDraft", false},
    {"state", "OPEN"}, {"checksState", "RUNNING"},
};

static_assert(testing::hashable<PrListing, PrMark, MergeCard, IssueCardRow::Label, IssueCardRow, IssueCard>,
              "pull-request values and cards hash like every wire value");

TEST(PrMarkTest, FailureRules) {
    struct Case {
        const char* name;
        JSON json;
        bool reads;
    };
    // In an edit, std::nullopt removes the key while JSON() sets it to null, so missing and null
    // are tried as separate cases. The listing cases change the inner object and expect the outer
    // mark to fail with it.
    const Case cases[] = {
        {"required keys only", JSON(mark), true},
        {"listing null", edited(mark, {{"listing", JSON()}, {"url", JSON()}}), true},
        {"with a listing", edited(mark, {{"listing", listing}}), true},
        {"a state the island does not know", edited(mark, {{"state", "CLOSED"}}), true},
        {"number 12.5", edited(mark, {{"number", 12.5}}), false},
        {"number as text", edited(mark, {{"number", "42"}}), false},
        {"isDraft missing", edited(mark, {{"isDraft", std::nullopt}}), false},
        {"listing without title", edited(mark, {{"listing", edited(listing, {{"title", std::nullopt}})}}),
         false},
        {"listing additions fractional", edited(mark, {{"listing", edited(listing, {{"additions", 1.5}})}}),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tryDecode<PrMark>(c.json).has_value(), c.reads) << c.name;
    }
    // Reading is not enough: the unfamiliar state must also come through unchanged and not be
    // replaced by a default.
    EXPECT_EQ(tryDecode<PrMark>(edited(mark, {{"state", "CLOSED"}}))->state, "CLOSED");
    // The first mark is valid, so only the second, whose number is text, can cause the failure.
    EXPECT_FALSE(tryDecode<std::vector<PrMark>>(JSON(JSON::Array{mark, edited(mark, {{"number", "x"}})})))
        << "one bad mark fails the whole reply";
}

TEST(PrMarkTest, WritesAndReadsBackEqual) {
    const PrMark bare = *tryDecode<PrMark>(JSON(mark));
    EXPECT_EQ(decode<JSON>(encode(bare)), JSON(mark)) << "absent optionals are left out";
    // Compares the values as well as the JSON, so a fault in reading back is caught apart from one
    // in writing.
    EXPECT_EQ(tryDecode<PrMark>(encode(bare)), bare);

    // Every optional key set: each field is read and written under its own key.
    const JSON fullJSON = edited(mark, {{"url", "https://x/42"},
                                        {"mergeable", "MERGEABLE"},
                                        {"mergeStateStatus", "CLEAN"},
                                        {"reviewDecision", "APPROVED"},
                                        {"listing", edited(listing, {{"authorAvatar", "https://x/a.png"}})}});
    const PrMark full = *tryDecode<PrMark>(fullJSON);
    // Each optional text has a value of its own, so a member read under a neighbour's key would
    // show up here.
    EXPECT_EQ(full.mergeable, "MERGEABLE");
    EXPECT_EQ(full.mergeStateStatus, "CLEAN");
    EXPECT_EQ(full.reviewDecision, "APPROVED");
    // Stops the test if the listing is absent, since the next line dereferences it.
    ASSERT_TRUE(full.listing);
    EXPECT_EQ(full.listing->authorAvatar, "https://x/a.png");
    EXPECT_EQ(decode<JSON>(encode(full)), fullJSON);
    EXPECT_EQ(tryDecode<PrMark>(encode(full)), full);
}

TEST(PrMarkTest, MarksDifferingOnlyInTheirListingDiffer) {
    // The listing has a commentCount of 0 here and 1 in the next mark; everything else in the two
    // is the same.
    const PrMark a = *tryDecode<PrMark>(edited(mark, {{"listing", listing}}));
    const PrMark b = *tryDecode<PrMark>(edited(mark, {{"listing", edited(listing, {{"commentCount", 1}})}}));
    const PrMark none = *tryDecode<PrMark>(JSON(mark));
    EXPECT_NE(a, b);
    EXPECT_NE(a, none);
    // Four marks go in and three stay: the second a must hash like the first and compare equal to
    // it, while a, b and none remain distinct even if their hashes were to collide.
    EXPECT_EQ((std::unordered_set<PrMark, Hash>{a, b, none, a}.size()), 3u);
}

TEST(CardTest, MergeAndIssueCards) {
    // Covers both ways of lacking an optional key: machine is null and repo is not there at all.
    const auto merge = tryDecode<MergeCard>(
        R"({"taskId":"s","title":"T","projectPath":"/p","branch":"b","number":3,"url":"u","machine":null})");
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->machine, std::nullopt);
    EXPECT_EQ(merge->repo, std::nullopt);
    // The same card without its url, which a merge card requires although a mark may lack it.
    EXPECT_FALSE(
        tryDecode<MergeCard>(R"({"taskId":"s","title":"T","projectPath":"/p","branch":"b","number":3})"));
    // The expected card is filled by position, so this also depends on the order in which
    // MergeCard declares its members.
    EXPECT_EQ(tryDecode<MergeCard>(R"({"taskId":"s","title":"T","projectPath":"/p","branch":"b","number":3,
                                       "url":"u","machine":"mini","repo":"o/r"})"),
              (MergeCard{"s", "T", "/p", "b", 3, "u", "mini", "o/r"}));

    // Two rows, one with a label and one with an empty list, so that an empty list is shown to be
    // valid before a missing one is shown to fail.
    const auto card = tryDecode<IssueCard>(R"({"repo":"o/r","issues":[
        {"number":7,"title":"Crash","url":"u7","closed":false,"labels":[{"name":"bug","color":"d73a4a"}]},
        {"number":8,"title":"Docs","url":"u8","closed":true,"labels":[]}]})");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->issues[0].labels, (std::vector<IssueCardRow::Label>{{"bug", "d73a4a"}}));
    EXPECT_TRUE(card->issues[1].labels.empty());
    EXPECT_FALSE(
        tryDecode<IssueCard>(R"({"repo":"o/r","issues":[{"number":8,"title":"D","url":"u","closed":true}]})"))
        << "a row without labels fails the card";
    // The label has a name but no color; the failure passes from label to row to card.
    EXPECT_FALSE(tryDecode<IssueCard>(
        R"({"repo":"o/r","issues":[{"number":8,"title":"D","url":"u","closed":true,"labels":[{"name":"x"}]}]})"))
        << "one bad label fails the card";
}

TEST(CardTest, IssueRowIdentityIsItsNumber) {
    // The rows share number 7 and differ only in title, so the ids match while the values do not.
    const IssueCardRow first{7, "Crash", "u", false, {}};
    const IssueCardRow renamed{7, "Crash on start", "u", false, {}};
    EXPECT_EQ(first.id(), renamed.id());
    EXPECT_NE(first, renamed);
}

TEST(PullRequestTypesTest, EveryFieldTakesPartInEqualityHashAndWireForm) {
    // A pull-request mark redraws only when it compares or hashes differently, so a field left out would
    // leave a stale state on the card.
    const PrListing details{"Fix build", "ada", "https://a/ada.png", "2026-12-15T10:09:06Z", 10, 2, 1, true,
                            true,        true};
    // Like details above, this gives each member a value other than its default: closed is true
    // and labels is not empty. The marks and cards below are filled in the same way.
    const IssueCardRow row{7, "Crash on start", "https://h/o/r/issues/7", true, {{"bug", "d73a4a"}}};
    // An empty list of misses means that no member was left out; otherwise the failure prints what
    // was found.
    EXPECT_EQ(fieldsLeftOut(details), Misses{});
    EXPECT_EQ(fieldsLeftOut(PrMark{42, "fix-build", true, "OPEN", "RUNNING", "https://h/o/r/pull/42",
                                   "MERGEABLE", "CLEAN", "APPROVED", details}),
              Misses{});
    EXPECT_EQ(fieldsLeftOut(MergeCard{"s1", "Fix build", "/w/app", "fix-build", 42, "https://h/o/r/pull/42",
                                      "mini", "o/r"}),
              Misses{});
    EXPECT_EQ(fieldsLeftOut(IssueCardRow::Label{"bug", "d73a4a"}), Misses{});
    EXPECT_EQ(fieldsLeftOut(row), Misses{});
    EXPECT_EQ(fieldsLeftOut(IssueCard{"o/r", {row}}), Misses{});
}

}  // namespace
}  // namespace island
