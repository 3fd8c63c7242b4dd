/*
 * Turns one raw command-line word into a typed value or a structured refusal. `parse_value` picks
 * the rule by kind; issue numbers and ports are checked as UTF-8, read by the private decimal
 * readers, and their failures wrapped as validation errors. The word tables serve matching,
 * printing and the lists of accepted words alike, so editing one changes all three together. A
 * refused word comes back as a `ValueError` inside the result, not as an exception.
 */
#include "cli/command_line/value_parsers.h"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <optional>

#include "cli/support/utf8.h"

namespace cli {
namespace {

// Position carries meaning: an entry's index is cast to and from the enumerator, so this table and
// `shell_words` must keep the order of `OnOff` and `Shell`.
constexpr std::array on_off_words{"on", "off"};
constexpr std::array shell_words{"bash", "elvish", "fish", "powershell", "zsh"};
// No enum stands behind this table; the matched word itself becomes the value, so its order only
// affects listings.
constexpr std::array channel_words{"stable", "beta"};

ValueError invalid_utf8() {
    return {ValueError::Kind::invalid_utf8, {}, {}};
}

// An unsigned decimal: optional "+", then digits only, within 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    // Just one sign is dropped: "++1" then fails on the second plus, and a lone "+" leaves nothing
    // and is refused below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently. With value
        // 1844674407370955161, digit 5 gives a bound of 1844674407370955161 and passes, while
        // digit 6 lowers the bound by one and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// A signed 64-bit decimal, failing with the usual wording of integer parsing.
std::variant<std::int64_t, std::string> parse_signed(std::string_view text) {
    if (text.empty()) return std::string("cannot parse integer from empty string");
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
        if (text.empty()) return std::string("invalid digit found in string");
    }
    // Accumulate the magnitude as unsigned so that the most negative value still fits.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        // Reading goes left to right and stops at the first problem, so a number that overflows
        // before a stray letter is reported as out of range.
        if (c < '0' || c > '9') return std::string("invalid digit found in string");
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10) {
            return std::string(negative ? "number too small to fit in target type"
                                        : "number too large to fit in target type");
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // 2^63 has no positive signed counterpart, so negating it after the cast would overflow; the
    // minimum is returned directly.
    return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                 : -static_cast<std::int64_t>(magnitude);
}

// Compares bytes exactly, with no case folding and no UTF-8 check, so broken text is simply a word
// that matches nothing. The refusal carries the whole table.
template <typename Enum, std::size_t N>
ParsedValue parse_enumerated(const std::array<const char*, N>& words, std::string_view word) {
    for (std::size_t i = 0; i < N; ++i) {
        if (word == words[i]) return Value{static_cast<Enum>(i)};
    }
    return ValueError{ValueError::Kind::not_possible, {}, {words.begin(), words.end()}};
}

}  // namespace

std::string_view to_string(OnOff value) {
    return on_off_words[static_cast<std::size_t>(value)];
}

std::string_view to_string(Shell value) {
    return shell_words[static_cast<std::size_t>(value)];
}

ParsedValue parse_issue_number(std::string_view word) {
    if (!is_valid_utf8(word)) return invalid_utf8();
    std::string_view digits = word;
    while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    // Hashes are gone before the sign is read, so "#+12" gives 12. The refusal quotes `word`, not
    // `digits`, to show what was typed.
    if (const auto number = parse_unsigned(digits)) return Value{*number};
    return ValueError{ValueError::Kind::validation, fmt::format("\"{}\" is not an issue number", word), {}};
}

ParsedValue parse_port(std::string_view word) {
    if (!is_valid_utf8(word)) return invalid_utf8();
    // Parsing as signed 64-bit first lets "-1" and "65536" be reported as out of range rather than
    // as malformed.
    const auto parsed = parse_signed(word);
    if (const auto* cause = std::get_if<std::string>(&parsed)) {
        return ValueError{ValueError::Kind::validation, *cause, {}};
    }
    const std::int64_t number = std::get<std::int64_t>(parsed);
    if (number < 0 || number > 65535) {
        return ValueError{ValueError::Kind::validation, fmt::format("{} is not in 0..=65535", number), {}};
    }
    return Value{static_cast<std::uint16_t>(number)};
}

ParsedValue parse_value(ValueKind kind, std::string_view word) {
    switch (kind) {
        case ValueKind::text:
            if (!is_valid_utf8(word)) return invalid_utf8();
            return Value{std::string(word)};
        case ValueKind::path:
            // Paths skip the UTF-8 check because a file name may hold bytes that are not text.
            return Value{std::filesystem::path(std::string(word))};
        case ValueKind::issue_number:
            return parse_issue_number(word);
        case ValueKind::port:
            return parse_port(word);
        case ValueKind::on_off:
            return parse_enumerated<OnOff>(on_off_words, word);
        case ValueKind::shell:
            return parse_enumerated<Shell>(shell_words, word);
        case ValueKind::channel:
            if (!is_valid_utf8(word)) return invalid_utf8();
            for (const char* channel : channel_words) {
                if (word == channel) return Value{std::string(word)};
            }
            return ValueError{
                ValueError::Kind::not_possible, {}, {channel_words.begin(), channel_words.end()}};
    }
    // The switch returns for every enumerator, so only a value cast from outside the enum gets
    // here.
    return invalid_utf8();
}

std::vector<std::string> possible_values(ValueKind kind) {
    switch (kind) {
        case ValueKind::on_off:
            return {on_off_words.begin(), on_off_words.end()};
        case ValueKind::shell:
            return {shell_words.begin(), shell_words.end()};
        case ValueKind::channel:
            return {channel_words.begin(), channel_words.end()};
        default:
            return {};
    }
}

}  // namespace cli
