#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

// Columns of help and list rows are counted in characters (code points), not bytes.

// The number of characters of valid UTF-8 text.
std::size_t char_count(std::string_view text);

// The byte length of the first `chars` characters of valid UTF-8 text (all of it when shorter).
std::size_t byte_length_of_chars(std::string_view text, std::size_t chars);

}  // namespace cli
