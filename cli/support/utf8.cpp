/*
 * Checks, repairs, trims and lower-cases UTF-8 text held as plain bytes. The functions that read
 * text walk it with decode, which reports how many bytes to step over whether or not they were
 * well formed; that length is at least 1, so the loops move forward on damaged input too.
 * append_utf8 goes the other way, from code point to bytes, and lower_case uses both directions.
 */
#include "cli/support/utf8.h"

#include <locale.h>
#include <wctype.h>

namespace cli {
namespace {

struct Decoded {
    std::size_t length;  // bytes taken: the whole character, or the maximal ill-formed subpart
    bool valid;
    // Left at 0 when valid is false, so check valid first.
    char32_t code_point;
};

// Decodes one character at `at` following the well-formed byte sequences of the Unicode standard.
Decoded decode(std::string_view bytes, std::size_t at) {
    // The caller makes sure that at is below bytes.size(). For E2 82 AC the lead gives 2, the
    // second byte makes it 0x82 and the third 0x20AC, the euro sign.
    auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return {1, true, lead};
    std::size_t length = 0;
    // Four leads narrow this range: after E0 and F0 a lower second byte would be an overlong form,
    // after ED a higher one would be a surrogate, and after F4 a higher one would pass U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Continuation bytes, C0 and C1 (always overlong) and F5 upwards cannot start a character.
        return {1, false, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) return {i, false, 0};
        auto byte = static_cast<unsigned char>(bytes[at + i]);
        bool fits = i == 1 ? (byte >= low && byte <= high) : (byte >= 0x80 && byte <= 0xBF);
        // The byte that does not fit is left out of the count, so it is decoded afresh as a
        // possible lead: F0 9F 98 followed by z gives length 3, and z survives.
        if (!fits) return {i, false, 0};
        value = (value << 6) | (byte & 0x3F);
    }
    return {length, true, value};
}

bool is_unicode_whitespace(char32_t c) {
    if (c >= 0x09 && c <= 0x0D) return true;
    switch (c) {
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // The range ends before U+200B, the zero width space, which is not white space in
            // Unicode.
            return c >= 0x2000 && c <= 0x200A;
    }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        auto decoded = decode(bytes, at);
        if (!decoded.valid) return false;
        at += decoded.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    // Only a first estimate: one bad byte grows into a three-byte replacement.
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        auto decoded = decode(bytes, at);
        if (decoded.valid) {
            text.append(bytes.substr(at, decoded.length));
        } else {
            text.append("\xEF\xBF\xBD");
        }
        at += decoded.length;
    }
    return text;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto decoded = decode(text, begin);
        if (!decoded.valid || !is_unicode_whitespace(decoded.code_point)) break;
        begin += decoded.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character: continuation bytes are 10xxxxxx.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        auto decoded = decode(text, start);
        // The length test catches stray continuation bytes. In x, 20, 80 the step back lands on
        // the space, whose length 1 does not reach the end, so trimming stops there.
        if (!decoded.valid || start + decoded.length != end || !is_unicode_whitespace(decoded.code_point)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Takes the shortest form for the value. Surrogates and values above U+10FFFF are not checked for,
// so the caller must keep them out.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string lower_case(std::string_view text) {
    // The UTF-8 locale's case tables, whatever locale the user runs in.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = decode(text, at);
        if (!decoded.valid) {
            out.append(text.substr(at, decoded.length));
        } else if (decoded.code_point < 0x80 || locale == locale_t{}) {
            const char32_t c = decoded.code_point;
            append_utf8(out, c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        } else {
            // One character gives one character, but its encoding may have a different length, so
            // the text is rebuilt rather than changed in place.
            append_utf8(out,
                        static_cast<char32_t>(towlower_l(static_cast<wint_t>(decoded.code_point), locale)));
        }
        at += decoded.length;
    }
    return out;
}

}  // namespace cli
