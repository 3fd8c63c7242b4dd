#pragma once

#include <cstddef>
#include <string_view>

// The character classes that the transcript's text rules name, over UTF-8. Each `...Length` gives the
// number of bytes of a character of that class at `at`, or 0 when the character there is not one.
namespace island::transcript::text {

// Printable ASCII other than the blank: in none of the classes below. Nearly every byte of agent text is
// one, so the tests below answer for them inline and call out only for the rest.
inline bool isPlainByte(char c) {
    auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x80;
}

namespace detail {
std::size_t spaceLength(std::string_view s, std::size_t at);
std::size_t lineEndLength(std::string_view s, std::size_t at);
std::size_t patternSpaceLength(std::string_view s, std::size_t at);
std::string_view trimBlanks(std::string_view s);
std::string_view trimWhiteSpace(std::string_view s);
}  // namespace detail

// Space separators: the blank, the no-break space and the other Unicode spaces of category Zs.
inline std::size_t spaceLength(std::string_view s, std::size_t at) {
    return at >= s.size() || isPlainByte(s[at]) ? 0 : detail::spaceLength(s, at);
}

// Line ends: line feed, vertical tab, form feed, carriage return, next line, line and paragraph separators.
inline std::size_t lineEndLength(std::string_view s, std::size_t at) {
    return at >= s.size() || isPlainByte(s[at]) ? 0 : detail::lineEndLength(s, at);
}

// White space of regular expressions (`\s`): tab, line feed, form feed, carriage return, and the space,
// line and paragraph separators.
inline std::size_t patternSpaceLength(std::string_view s, std::size_t at) {
    return at >= s.size() || isPlainByte(s[at]) ? 0 : detail::patternSpaceLength(s, at);
}

// Without tabs and space separators at both ends (line ends stay).
inline std::string_view trimBlanks(std::string_view s) {
    return s.empty() || (isPlainByte(s.front()) && isPlainByte(s.back())) ? s : detail::trimBlanks(s);
}

// Without white space and line ends at both ends.
inline std::string_view trimWhiteSpace(std::string_view s) {
    return s.empty() || (isPlainByte(s.front()) && isPlainByte(s.back())) ? s : detail::trimWhiteSpace(s);
}

}  // namespace island::transcript::text
