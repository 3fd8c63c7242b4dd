#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

// List rows are counted in characters (code points), not bytes; help is wrapped by display width.

// The number of characters of valid UTF-8 text.
std::size_t char_count(std::string_view text);

// The byte length of the first `chars` characters of valid UTF-8 text (all of it when shorter).
std::size_t byte_length_of_chars(std::string_view text, std::size_t chars);

// The columns valid UTF-8 text takes on a terminal: two for wide East Asian characters and emoji, none
// for combining marks and other zero-width characters, one for the rest.
std::size_t display_width(std::string_view text);

}  // namespace cli
