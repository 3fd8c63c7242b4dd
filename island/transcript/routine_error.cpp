#include "island/transcript/routine_error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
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

// The portable scan from `at`: sixteen pairs at a time where SSE2 is there, then pair by pair.
bool scanFrom(std::string_view text, std::size_t at) {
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE __attribute__((target("avx2"), always_inline)) inline

// Anchor bits: 1 "kt", 2 "uc", 4 "d:", 8 a line feed and "B". Each table holds the bits of the bytes whose
// low (or high) half is the index, repeated for both lanes of the register.
struct WideTables {
    __m256i firstLow, firstHigh, secondLow, secondHigh, nibble;
};

WIDE WideTables wideTables() {
    return {_mm256_setr_epi8(0, 0, 0, 0, 4, 2, 0, 0, 0, 0, 8, 1, 0, 0, 0, 0,  //
                             0, 0, 0, 0, 4, 2, 0, 0, 0, 0, 8, 1, 0, 0, 0, 0),
            _mm256_setr_epi8(8, 0, 0, 0, 5, 2, 5, 2, 0, 0, 0, 0, 0, 0, 0, 0,  //
                             8, 0, 0, 0, 5, 2, 5, 2, 0, 0, 0, 0, 0, 0, 0, 0),
            _mm256_setr_epi8(0, 0, 8, 2, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0,  //
                             0, 0, 8, 2, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0),
            _mm256_setr_epi8(0, 0, 0, 4, 10, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0,  //
                             0, 0, 0, 4, 10, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0),
            _mm256_set1_epi8(0x0f)};
}

// The anchor bits of each byte of `bytes`, by its low and its high half.
WIDE __m256i sortBytes(__m256i bytes, __m256i low, __m256i high, __m256i nibble) {
    const __m256i byLow = _mm256_shuffle_epi8(low, bytes);
    const __m256i byHigh = _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
    return _mm256_and_si256(byLow, byHigh);
}

// Where an anchor may start among the 32 pairs from `at`.
WIDE __m256i anchorsAt(const char* at, const WideTables& t) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    return _mm256_and_si256(sortBytes(first, t.firstLow, t.firstHigh, t.nibble),
                            sortBytes(second, t.secondLow, t.secondHigh, t.nibble));
}

// Where anchors may start in the 64 pairs from `at`, one bit a pair.
WIDE std::uint64_t anchorMask(__m256i early, __m256i late) {
    const __m256i zero = _mm256_setzero_si256();
    const auto none = std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(early, zero)))) |
                      std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(late, zero)))) << 32;
    return ~none;
}

struct Anchors {
    std::size_t at;  // the first of the 64 pairs `mask` tells of; the text's end less 64 when none is left
    std::uint64_t mask;  // a bit for each pair that may start an anchor
};

// Sixty-four pairs at a time, each byte sorted into the anchors it may start or end by two table look-ups
// (its low and its high half): an anchor's bit stays set only where the first byte may start it and the
// next may end it. Both cases of a letter are in the tables, so nothing is folded and nothing that is not
// an anchor gets a closer look; a byte of 0x80 or above is in no table. Anchors are rare, so this runs
// through most of a text without a branch taken, and returns to have them looked at closely: nothing it
// calls spills the tables out of their registers.
__attribute__((target("avx2"))) Anchors nextAnchors(std::string_view text, std::size_t at) {
    const WideTables tables = wideTables();
    for (; at + 65 <= text.size(); at += 64) {
        const __m256i early = anchorsAt(text.data() + at, tables);
        const __m256i late = anchorsAt(text.data() + at + 32, tables);
        const __m256i any = _mm256_or_si256(early, late);
        if (!_mm256_testz_si256(any, any)) return {at, anchorMask(early, late)};
    }
    return {at, 0};
}

bool scanWide(std::string_view text) {
    std::size_t at = 0;
    while (true) {
        const Anchors found = nextAnchors(text, at);
        for (std::uint64_t mask = found.mask; mask; mask &= mask - 1)
            if (matchesAt(text, found.at + std::size_t(__builtin_ctzll(mask)))) return true;
        if (!found.mask) return scanFrom(text, found.at);
        at = found.at + 64;
    }
}

#undef WIDE

bool wideScanRuns() {
    static const bool runs = __builtin_cpu_supports("avx2");
    return runs;
}
#else
bool scanWide(std::string_view text) {
    return scanFrom(text, 0);
}
bool wideScanRuns() {
    return false;
}
#endif

}  // namespace

bool isRoutineError(std::optional<std::string_view> output) {
    if (!output) return false;
    return isRoutineError(*output, wideScanRuns());
}

bool isRoutineError(std::string_view text, bool wide) {
    if (text.starts_with(blocked)) return true;
    return wide && wideScanRuns() ? scanWide(text) : scanFrom(text, 0);
}

}  // namespace island::transcript
