#include "island/transcript/routine_error.h"

#include <array>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace island::transcript {
namespace {

using namespace std::string_view_literals;

// What marks an output as routine anywhere in it, in lower case, matched without regard to ASCII case.
// Each is found through two bytes it holds that ordinary text rarely puts side by side (`anchor`, the
// place of the first of them), so that the scan stops at few places that are not matches.
struct Phrase {
    std::string_view text;
    std::size_t anchor;
};
constexpr std::array phrases{
    Phrase{"is isolated in the worktree"sv, 22},                              // "kt"
    Phrase{"too complex to verify that it stays inside the worktree"sv, 50},  // "kt"
    Phrase{"no such file or directory"sv, 4},                                 // "uc"
    Phrase{"no matches found:"sv, 15},                                        // "d:"
    Phrase{"command not found:"sv, 16},                                       // "d:"
};
constexpr std::string_view blocked = "Blocked:";

unsigned char folded(char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? b | 0x20 : b;
}

bool sameFolded(std::string_view text, std::size_t at, std::string_view lower) {
    if (at + lower.size() > text.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (folded(text[at + i]) != static_cast<unsigned char>(lower[i])) return false;
    return true;
}

// Whether a phrase, or a line that begins with `blocked`, is found with the byte pair that starts at `at`.
bool matchesAt(std::string_view text, std::size_t at) {
    if (text[at] == '\n') {
        // "Blocked:" is not empty, so the line it begins is not.
        return text.substr(at + 1).starts_with(blocked);
    }
    for (const Phrase& phrase : phrases) {
        if (folded(text[at]) != static_cast<unsigned char>(phrase.text[phrase.anchor])) continue;
        if (at < phrase.anchor) continue;
        if (sameFolded(text, at - phrase.anchor, phrase.text)) return true;
    }
    return false;
}

// Whether the pair at `at` may start an anchor: "kt", "uc" or "d:" in any case, or a line feed and "B".
bool mayAnchor(unsigned char first, unsigned char second) {
    unsigned char a = first | 0x20, b = second | 0x20;
    return (a == 'k' && b == 't') || (a == 'u' && b == 'c') || (a == 'd' && second == ':') ||
           (first == '\n' && second == 'B');
}

}  // namespace

bool isRoutineError(std::optional<std::string_view> output) {
    if (!output) return false;
    std::string_view text = *output;
    if (text.starts_with(blocked)) return true;
    std::size_t at = 0;
    // Every pair of neighbouring bytes is looked at: `at` runs to the last byte but one.
#if defined(__SSE2__)
    // Sixteen pairs at a time. Setting the case bit folds upper-case letters onto lower-case ones, and a few
    // other bytes onto letters; those only cost a closer look.
    const __m128i lower = _mm_set1_epi8(0x20);
    const __m128i k = _mm_set1_epi8('k'), t = _mm_set1_epi8('t'), u = _mm_set1_epi8('u'),
                  c = _mm_set1_epi8('c');
    const __m128i d = _mm_set1_epi8('d'), colon = _mm_set1_epi8(':'), feed = _mm_set1_epi8('\n'),
                  upperB = _mm_set1_epi8('B');
    for (; at + 17 <= text.size(); at += 16) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + 1));
        __m128i a = _mm_or_si128(first, lower), b = _mm_or_si128(second, lower);
        __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(a, k), _mm_cmpeq_epi8(b, t)),
                         _mm_and_si128(_mm_cmpeq_epi8(a, u), _mm_cmpeq_epi8(b, c))),
            _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(a, d), _mm_cmpeq_epi8(second, colon)),
                         _mm_and_si128(_mm_cmpeq_epi8(first, feed), _mm_cmpeq_epi8(second, upperB))));
        for (auto mask = unsigned(_mm_movemask_epi8(hits)); mask; mask &= mask - 1)
            if (matchesAt(text, at + std::size_t(__builtin_ctz(mask)))) return true;
    }
#endif
    for (; at + 1 < text.size(); ++at)
        if (mayAnchor(static_cast<unsigned char>(text[at]), static_cast<unsigned char>(text[at + 1])) &&
            matchesAt(text, at))
            return true;
    return false;
}

}  // namespace island::transcript
