#include "island/transcript/text.h"

namespace island::transcript::text {
namespace {

unsigned char byteAt(std::string_view s, std::size_t at) {
    return static_cast<unsigned char>(s[at]);
}

// The code point of the one- to three-byte character at `at` and its length; 0 for a longer or broken one
// (no class here holds a character outside the Basic Multilingual Plane).
struct Decoded {
    char32_t point = 0;
    std::size_t length = 0;
};

Decoded decode(std::string_view s, std::size_t at) {
    unsigned char b = byteAt(s, at);
    if (b < 0x80) return {b, 1};
    if ((b & 0xE0) == 0xC0 && at + 1 < s.size()) {
        unsigned char c = byteAt(s, at + 1);
        if ((c & 0xC0) == 0x80) return {char32_t((b & 0x1F) << 6 | (c & 0x3F)), 2};
    }
    if ((b & 0xF0) == 0xE0 && at + 2 < s.size()) {
        unsigned char c = byteAt(s, at + 1), d = byteAt(s, at + 2);
        if ((c & 0xC0) == 0x80 && (d & 0xC0) == 0x80)
            return {char32_t((b & 0x0F) << 12 | (c & 0x3F) << 6 | (d & 0x3F)), 3};
    }
    return {};
}

bool isSpace(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isLineEnd(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

template <typename Test>
std::size_t lengthIf(std::string_view s, std::size_t at, Test test) {
    if (at >= s.size()) return 0;
    unsigned char b = byteAt(s, at);
    // Nearly all text is ASCII letters; they are in no class.
    if (b > 0x20 && b < 0x80) return 0;
    Decoded d = decode(s, at);
    return d.length && test(d.point) ? d.length : 0;
}

// The length of the character that ends at `end` when it passes `test`, else 0.
template <typename Test>
std::size_t lengthBefore(std::string_view s, std::size_t end, Test test) {
    for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
        unsigned char b = byteAt(s, end - length);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: the character starts further back
        Decoded d = decode(s, end - length);
        return d.length == length && test(d.point) ? length : 0;
    }
    return 0;
}

template <typename Test>
std::string_view trim(std::string_view s, Test test) {
    std::size_t start = 0;
    while (std::size_t n = lengthIf(s, start, test)) start += n;
    std::size_t end = s.size();
    while (end > start) {
        std::size_t n = lengthBefore(s, end, test);
        if (!n) break;
        end -= n;
    }
    return s.substr(start, end - start);
}

bool isBlank(char32_t c) {
    return c == '\t' || isSpace(c);
}
bool isWhiteSpace(char32_t c) {
    return isBlank(c) || isLineEnd(c);
}

}  // namespace

namespace detail {

std::size_t spaceLength(std::string_view s, std::size_t at) {
    return lengthIf(s, at, isSpace);
}

std::size_t lineEndLength(std::string_view s, std::size_t at) {
    return lengthIf(s, at, isLineEnd);
}

std::size_t patternSpaceLength(std::string_view s, std::size_t at) {
    return lengthIf(s, at, [](char32_t c) {
        return c == '\t' || c == '\n' || c == '\f' || c == '\r' || isSpace(c) || c == 0x2028 || c == 0x2029;
    });
}

std::string_view trimBlanks(std::string_view s) {
    return trim(s, isBlank);
}

std::string_view trimWhiteSpace(std::string_view s) {
    return trim(s, isWhiteSpace);
}

}  // namespace detail

}  // namespace island::transcript::text
