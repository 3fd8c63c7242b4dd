#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Edit distance with adjacent transpositions counted as one edit ("sesison" is one edit from "session").
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate closest to a mistyped word, when one is close enough to be what the user meant: at most
// one edit for words of up to four characters, two up to eight, three beyond. Ties go to the earlier
// candidate, so declaration order decides.
std::optional<std::string> closest_match(std::string_view typed, const std::vector<std::string>& candidates);

}  // namespace cli
