#pragma once

#include <string>
#include <string_view>

namespace cli {

bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 encoding of one Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

// Replaces every ill-formed sequence by U+FFFD, one replacement per maximal ill-formed subpart, so that
// a path shown to the user keeps every readable character around the damage.
std::string utf8_lossy(std::string_view bytes);

// Trims Unicode white space (not only the four JSON blanks) from both ends of valid UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

// Valid UTF-8 text in Unicode lower case, character by character (the C library's tables); text that is
// not valid UTF-8 is kept byte for byte where it is ill-formed.
std::string lower_case(std::string_view text);

}  // namespace cli
