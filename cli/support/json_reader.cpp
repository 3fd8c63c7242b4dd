/*
 * Reads JSON in one forward pass over the text, with `at_` as the only position. Whole values are
 * read by recursion through the same begin and next methods that callers use for stepping, so both
 * ways share the comma rules, the depth budget and the error positions. `depth_left_` and `first_`
 * change together when a container opens or closes. Every failure throws and nothing is rolled
 * back, so a reader is of no further use after one.
 */
#include "cli/support/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "cli/support/number_text.h"
#include "cli/support/utf8.h"

namespace cli {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

JsonReader::JsonReader(std::string_view text, int depth_limit) : text_(text), depth_left_(depth_limit) {}

char JsonReader::peek() {
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
    // A NUL byte in the text gives the same result as its end, so callers that must tell them
    // apart compare `at_` with the size.
    return at_ < text_.size() ? text_[at_] : '\0';
}

std::string JsonReader::where(std::size_t offset) const {
    // Errors at the end of the text ask for one byte past it: for "[1" the offset 3 becomes 2, and
    // column 2 is reported.
    offset = std::min(offset, text_.size());
    auto before = text_.substr(0, offset);
    auto line = 1 + std::count(before.begin(), before.end(), '\n');
    auto last_break = before.rfind('\n');
    auto column = last_break == std::string_view::npos ? offset : offset - last_break - 1;
    return fmt::format(" at line {} column {}", line, column);
}

void JsonReader::fail(const std::string& message, std::size_t offset) const {
    throw JsonError(message + where(offset));
}

void JsonReader::fail_at_next(const std::string& message) const {
    // The offending byte has not been consumed here, and adding 1 makes it the one just before the
    // offset. Code that has already stepped past the byte calls `fail` with `at_` itself.
    fail(message, at_ + 1);
}

void JsonReader::enter() {
    // Tested before the bracket is consumed, so the error points at the bracket. With a limit of
    // 128 the 127th level leaves 1 and passes; the 128th reaches 0 and is refused.
    if (--depth_left_ == 0) fail_at_next("recursion limit exceeded");
    ++at_;
    first_.push_back(true);
}

void JsonReader::leave() {
    ++depth_left_;
    first_.pop_back();
}

void JsonReader::begin_object() {
    if (peek() != '{') fail_at_next("expected `{`");
    enter();
}

// Needs an open object, and the value of the previous key must have been read, because the next
// byte is taken to be a comma or the closing brace.
std::optional<std::string> JsonReader::next_key() {
    char c = peek();
    if (c == '}') {
        ++at_;
        leave();
        return std::nullopt;
    }
    if (at_ >= text_.size()) fail_at_next("EOF while parsing an object");
    if (!first_.back()) {
        if (c != ',') fail_at_next("expected `,` or `}`");
        ++at_;
        c = peek();
    }
    first_.back() = false;
    if (c != '"') {
        // A closing brace right after the previous value was handled at the top, so one seen here
        // follows a comma.
        if (c == '}') fail_at_next("trailing comma");
        if (at_ >= text_.size()) fail_at_next("EOF while parsing a value");
        fail_at_next("key must be a string");
    }
    ++at_;
    auto key = read_string_body();
    c = peek();
    if (c != ':') fail_at_next(at_ >= text_.size() ? "EOF while parsing an object" : "expected `:`");
    ++at_;
    return key;
}

void JsonReader::begin_array() {
    if (peek() != '[') fail_at_next("expected `[`");
    enter();
}

// Leaves the element itself unread; the caller must read it before asking again.
bool JsonReader::next_element() {
    char c = peek();
    if (c == ']') {
        ++at_;
        leave();
        return false;
    }
    if (at_ >= text_.size()) fail_at_next("EOF while parsing a list");
    if (!first_.back()) {
        if (c != ',') fail_at_next("expected `,` or `]`");
        ++at_;
        c = peek();
        if (c == ']') fail_at_next("trailing comma");
        if (at_ >= text_.size()) fail_at_next("EOF while parsing a value");
    }
    // A comma straight after the opening bracket is not caught here: "[,1]" gives true, and
    // reading the value then fails.
    first_.back() = false;
    return true;
}

void JsonReader::expect_end() {
    // Called for its side effect of skipping white space, so that `at_` stands on the next real
    // byte.
    peek();
    if (at_ < text_.size()) fail_at_next("trailing characters");
}

// Recursion goes no deeper than the open containers, which `enter` limits. What follows the value
// is left unread for the caller to judge.
Json JsonReader::read_value() {
    char c = peek();
    if (at_ >= text_.size()) fail_at_next("EOF while parsing a value");
    switch (c) {
        case 'n':
            read_literal("null");
            return nullptr;
        case 't':
            read_literal("true");
            return true;
        case 'f':
            read_literal("false");
            return false;
        case '"':
            ++at_;
            return read_string_body();
        case '[': {
            Json::Array elements;
            begin_array();
            while (next_element()) elements.push_back(read_value());
            return elements;
        }
        case '{': {
            // Repeated keys are all kept at this stage; `parse_json` reduces them afterwards.
            Json::Object members;
            begin_object();
            while (auto key = next_key()) members.emplace_back(std::move(*key), read_value());
            return members;
        }
        default:
            if (c == '-' || is_digit(c)) return read_number();
            fail_at_next("expected value");
    }
}

void JsonReader::read_literal(std::string_view word) {
    for (char expected : word) {
        if (at_ >= text_.size()) fail_at_next("EOF while parsing a value");
        // The byte is consumed before it is compared, so "trux" fails with `at_` at 4, the column
        // of the x. Bytes after the word are not looked at: "truex" reads as true and fails at the
        // next step.
        if (text_[at_++] != expected) fail("expected ident", at_);
    }
}

// Walks the JSON grammar first and converts the matched slice afterwards, so what may be written
// does not depend on what the conversion functions accept. "2.0" and "1e2" become doubles even
// though their values are whole.
Json JsonReader::read_number() {
    std::size_t start = at_;
    // Checks the next byte without consuming it; it is used where the grammar demands at least one
    // digit.
    auto digit_or_fail = [&] {
        if (at_ >= text_.size()) fail_at_next("EOF while parsing a value");
        if (!is_digit(text_[at_])) fail_at_next("invalid number");
    };
    bool negative = text_[at_] == '-';
    if (negative) ++at_;
    digit_or_fail();
    if (text_[at_] == '0') {
        ++at_;
        // A leading zero must stand alone, so "01" fails at its second byte.
        if (at_ < text_.size() && is_digit(text_[at_])) fail_at_next("invalid number");
    } else {
        while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    }
    bool whole = true;
    if (at_ < text_.size() && text_[at_] == '.') {
        whole = false;
        ++at_;
        digit_or_fail();
        while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
        whole = false;
        ++at_;
        if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
        digit_or_fail();
        while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    }
    auto number = text_.substr(start, at_ - start);
    if (whole) {
        auto digits = negative ? number.substr(1) : number;
        std::uint64_t magnitude = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        // Digits past the unsigned range fail here and go on to the double: 18446744073709551616
        // is one too many.
        if (error == std::errc{}) {
            if (!negative) return magnitude;
            // 2^63, the size of the smallest signed value, which is one more than the largest.
            constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
            // -0 is no integer of a signed type; like numbers past the 64-bit range it becomes a double.
            if (magnitude != 0 && magnitude <= limit) {
                // The smallest value is returned by name, because 2^63 does not fit the signed
                // type and could not be negated there.
                return magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(magnitude);
            }
        }
    }
    double value = 0;
    if (read_double(number, value) == std::errc::result_out_of_range) {
        // Either too large for a double, which is an error, or so small that it rounds to zero.
        auto e = number.find_first_of("eE");
        // The byte after the e exists, since the grammar check above insisted on a digit after it.
        // So 1e400 is an error, while 1e-400 becomes zero.
        bool huge = e == std::string_view::npos || number[e + 1] != '-';
        if (huge) fail("number out of range", at_);
        value = negative ? -0.0 : 0.0;
    }
    return value;
}

// Expects the opening quote to be consumed already, and consumes the closing one.
std::string JsonReader::read_string_body() {
    std::string out;
    while (true) {
        // Copy the run of plain bytes up to the next quote, backslash or control byte in one go.
        auto start = at_;
        while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\\' &&
               static_cast<unsigned char>(text_[at_]) >= 0x20) {
            ++at_;
        }
        out.append(text_.substr(start, at_ - start));
        if (at_ >= text_.size()) fail_at_next("EOF while parsing a string");
        // The run above stopped at a quote, a backslash or a control byte, so the last branch can
        // only be a control byte.
        char c = text_[at_++];
        if (c == '"') return out;
        if (c == '\\') {
            read_escape(out);
        } else {
            fail("control character (\\u0000-\\u001F) found while parsing a string", at_);
        }
    }
}

// Called with the backslash consumed. The simple escapes return at once; only `u` goes on below
// the switch.
void JsonReader::read_escape(std::string& out) {
    if (at_ >= text_.size()) fail_at_next("EOF while parsing a string");
    char c = text_[at_++];
    switch (c) {
        case '"':
            out.push_back('"');
            return;
        case '\\':
            out.push_back('\\');
            return;
        case '/':
            out.push_back('/');
            return;
        case 'b':
            out.push_back('\b');
            return;
        case 'f':
            out.push_back('\f');
            return;
        case 'n':
            out.push_back('\n');
            return;
        case 'r':
            out.push_back('\r');
            return;
        case 't':
            out.push_back('\t');
            return;
        case 'u':
            break;
        default:
            fail("invalid escape", at_);
    }
    char32_t unit = read_hex4();
    // The second half of a surrogate pair cannot come first.
    if (unit >= 0xDC00 && unit <= 0xDFFF) fail("lone leading surrogate in hex escape", at_);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        for (char expected : {'\\', 'u'}) {
            if (at_ >= text_.size()) fail_at_next("EOF while parsing a string");
            if (text_[at_++] != expected) fail("unexpected end of hex escape", at_);
        }
        char32_t low = read_hex4();
        if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape", at_);
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, unit);
}

unsigned JsonReader::read_hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_ >= text_.size()) fail_at_next("EOF while parsing a string");
        char c = text_[at_++];
        unsigned digit;
        if (is_digit(c)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            // Does not return, so `digit` has a value whenever the sum below is reached.
            fail("invalid escape", at_);
        }
        // 20AC builds up as 2, 0x20, 0x20A, 0x20AC; four digits cannot exceed 0xFFFF.
        value = value * 16 + digit;
    }
    return value;
}

Json parse_json(std::string_view text) {
    JsonReader reader(text);
    auto value = reader.read_value();
    // Checked before sorting, so text with something left over is refused without that work.
    reader.expect_end();
    return value.sorted();
}

}  // namespace cli
