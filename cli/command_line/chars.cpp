/*
 * Measures valid UTF-8 text three ways: columns through the C library's `wcwidth`, characters by
 * counting the bytes that don't continue one, and the byte offset where a given number of
 * characters ends.
 */
#include "cli/command_line/chars.h"

#include <locale.h>
#include <wchar.h>

namespace cli {
namespace {

// The C library's width tables, read from its UTF-8 locale whatever the user's locale is; the locale is
// loaded on first use only, since most calls never wrap help.
locale_t width_locale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

int code_point_width(char32_t code_point) {
    const locale_t locale = width_locale();
    // Without that locale, a non-ASCII character counts as one column.
    if (locale == locale_t{}) return 1;
    // `wcwidth` follows the thread's current locale, so it is swapped for this one call and then
    // put back.
    const locale_t previous = uselocale(locale);
    const int width = wcwidth(static_cast<wchar_t>(code_point));
    uselocale(previous);
    return width < 0 ? 0 : width;
}

}  // namespace

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++width;
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // Keeps the lead byte's payload bits: E2 82 AC has length 3 and mask 0x0F, and builds 2,
        // 0x82, then 0x20AC.
        char32_t code_point = lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            code_point = (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        width += static_cast<std::size_t>(code_point_width(code_point));
        i += length;
    }
    return width;
}

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::size_t byte_length_of_chars(std::string_view text, std::size_t chars) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Tested at the next character's first byte, so trailing bytes are included: `éa` with
            // 1 gives 2.
            if (seen == chars) return i;
            ++seen;
        }
    }
    return text.size();
}

}  // namespace cli
