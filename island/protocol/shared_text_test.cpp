/*
 * Checks that SharedText copies share one block of text that lives as long as its last holder, and
 * that the type can stand in for a std::string in comparisons, hashing, containers and JSON.
 */
#include "island/protocol/shared_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "island/protocol/frames.h"

namespace island {
namespace {

// The holders of the block go from one to three as copy and assigned join, then back to two when
// original is reset, so the text must still be there. The move hands over a pointer and leaves the
// count at two.
TEST(SharedTextTest, CopiesShareOneTextThatOutlivesTheOriginal) {
    std::optional<SharedText> original = SharedText(std::string("/home/ana/src/atlas"));
    const SharedText copy = *original;
    SharedText assigned;
    assigned = copy;
    EXPECT_TRUE(copy.sharesWith(*original));
    EXPECT_TRUE(assigned.sharesWith(copy));
    original.reset();
    EXPECT_EQ(copy, "/home/ana/src/atlas");
    EXPECT_EQ(assigned.str(), "/home/ana/src/atlas");

    SharedText moved = std::move(assigned);
    EXPECT_TRUE(moved.sharesWith(copy));
    EXPECT_TRUE(assigned.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
}

TEST(SharedTextTest, ReadsAndComparesLikeAString) {
    const SharedText text("/w/p");
    const std::string same = "/w/p";
    EXPECT_EQ(text, same);
    // With the string on the left, this relies on C++20 trying operator== with its operands
    // swapped.
    EXPECT_EQ(same, text);
    EXPECT_EQ(text, std::string_view("/w/p"));
    EXPECT_NE(text, "/w/q");
    EXPECT_EQ(text, SharedText(std::string("/w/p")));  // equal apart, not only when shared
    EXPECT_EQ(hashValue(text), hashValue(SharedText("/w/p")));
    std::set<std::string> paths;
    // Compiles through the implicit conversion to const std::string&.
    paths.insert(text);
    EXPECT_TRUE(paths.contains("/w/p"));
    EXPECT_EQ(text.size(), 4u);

    const SharedText none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, "");
    EXPECT_EQ(none, SharedText(std::string()));

    EXPECT_EQ(encode(text), R"("/w/p")");
    EXPECT_EQ(decode<SharedText>(R"("/w/p")"), text);
}

}  // namespace
}  // namespace island
