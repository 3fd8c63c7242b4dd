#pragma once

#include <cstddef>
#include <string_view>

// The character classes that the transcript's text rules name, over UTF-8. Each `...Length` gives the
// number of bytes of a character of that class at `at`, or 0 when the character there is not one.
namespace island::transcript::text {

// Space separators: the blank, the no-break space and the other Unicode spaces of category Zs.
std::size_t spaceLength(std::string_view s, std::size_t at);

// Line ends: line feed, vertical tab, form feed, carriage return, next line, line and paragraph separators.
std::size_t lineEndLength(std::string_view s, std::size_t at);

// White space of regular expressions (`\s`): tab, line feed, form feed, carriage return, and the space,
// line and paragraph separators.
std::size_t patternSpaceLength(std::string_view s, std::size_t at);

// Without tabs and space separators at both ends (line ends stay).
std::string_view trimBlanks(std::string_view s);

// Without white space and line ends at both ends.
std::string_view trimWhiteSpace(std::string_view s);

}  // namespace island::transcript::text
