#include "cli/command_line/suggest.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(EditDistance, CountsATranspositionAsOneEdit) {
    EXPECT_EQ(edit_distance("session", "session"), 0u);
    EXPECT_EQ(edit_distance("sesion", "session"), 1u);
    EXPECT_EQ(edit_distance("sesison", "session"), 1u);
    EXPECT_EQ(edit_distance("", "ls"), 2u);
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
}

TEST(ClosestMatch, SuggestsOnlyWhatIsCloseForTheWordsLength) {
    const std::vector<std::string> names = {"new", "ls", "send", "rename", "rm", "routine"};
    EXPECT_EQ(closest_match("sned", names), "send");
    EXPECT_EQ(closest_match("renmae", names), "rename");
    EXPECT_EQ(closest_match("lss", names), "ls");
    // Two edits on a two-letter word is a different word, not a typo.
    EXPECT_EQ(closest_match("xy", names), std::nullopt);
    EXPECT_EQ(closest_match("completely-else", names), std::nullopt);
    // Ties go to the earlier name.
    EXPECT_EQ(closest_match("rx", {"rm", "ra"}), "rm");
}

}  // namespace
}  // namespace cli
