#include "cli/support/number_text.h"

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace cli {
namespace {

// A finite double as its shortest decimal digits d1 d2 ... dn and the position of the decimal point:
// value = 0.d1d2...dn x 10^point.
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
};

Decimal decompose(double value) {
    // fmt's plain "{}" spells a double with the fewest digits that read back, in either notation.
    char buffer[64];
    const auto written = fmt::format_to_n(buffer, sizeof buffer, "{}", value);
    std::string_view text(buffer, static_cast<std::size_t>(written.out - buffer));
    Decimal decimal;
    if (!text.empty() && text.front() == '-') {
        decimal.negative = true;
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    const int exponent = e == std::string_view::npos ? 0 : std::atoi(std::string(text.substr(e + 1)).c_str());
    const auto dot = mantissa.find('.');
    for (char c : mantissa) {
        if (c != '.') decimal.digits.push_back(c);
    }
    decimal.point = static_cast<int>(dot == std::string_view::npos ? mantissa.size() : dot) + exponent;
    // 0.0012 and 1200 are the digits 12 with the point moved.
    const auto first = decimal.digits.find_first_not_of('0');
    if (first == std::string::npos) return {decimal.negative, "0", 1};
    decimal.digits.erase(0, first);
    decimal.point -= static_cast<int>(first);
    decimal.digits.erase(decimal.digits.find_last_not_of('0') + 1);
    return decimal;
}

// Digits laid out around the decimal point with no exponent; whole numbers get ".0".
std::string fixed(const Decimal& d) {
    std::string text = d.negative ? "-" : "";
    auto n = static_cast<int>(d.digits.size());
    if (d.point >= n) {
        text.append(d.digits).append(static_cast<std::size_t>(d.point - n), '0').append(".0");
    } else if (d.point > 0) {
        text.append(d.digits, 0, static_cast<std::size_t>(d.point)).append(".");
        text.append(d.digits, static_cast<std::size_t>(d.point));
    } else {
        text.append("0.").append(static_cast<std::size_t>(-d.point), '0').append(d.digits);
    }
    return text;
}

// d.ddd followed by "e" and the exponent, without a "+" or leading zeros: 1e16, 1.5e-7.
std::string exponent_form(const Decimal& d) {
    std::string text = d.negative ? "-" : "";
    text.push_back(d.digits[0]);
    if (d.digits.size() > 1) text.append(".").append(d.digits, 1);
    text.append("e").append(std::to_string(d.point - 1));
    return text;
}

}  // namespace

std::string json_number_text(double value) {
    if (!std::isfinite(value)) return "null";
    auto d = decompose(value);
    if (d.point > -5 && d.point <= 16) return fixed(d);
    return exponent_form(d);
}

std::string debug_float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    auto d = decompose(value);
    double magnitude = std::fabs(value);
    if (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)) return fixed(d);
    return exponent_form(d);
}

std::string plain_float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return fixed(decompose(value));
}

std::optional<std::uint64_t> read_unsigned(std::string_view text, std::uint64_t max) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

std::optional<std::int64_t> read_signed(std::string_view text, std::int64_t min, std::int64_t max) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const std::size_t digits = !text.empty() && text.front() == '-' ? 1 : 0;
    if (text.size() <= digits || text[digits] < '0' || text[digits] > '9') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::errc read_double(std::string_view text, double& value) {
    // strtod reads more than from_chars does: leading blanks, a "+", hexadecimal.
    const std::size_t sign = !text.empty() && text.front() == '-' ? 1 : 0;
    if (text.size() == sign || text[sign] == '+' || std::isspace(static_cast<unsigned char>(text[sign])) ||
        (text.substr(sign, 2) == "0x" || text.substr(sign, 2) == "0X")) {
        return std::errc::invalid_argument;
    }
    const std::string whole(text);  // strtod wants the end marked
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(whole.c_str(), &end);
    if (end != whole.c_str() + whole.size()) return std::errc::invalid_argument;
    value = read;
    // strtod also flags a subnormal result, which from_chars reads as the number it is.
    const bool outside = errno == ERANGE && (std::isinf(read) || read == 0);
    return outside ? std::errc::result_out_of_range : std::errc();
}

std::optional<double> read_float(std::string_view text) {
    // A "+" is taken here, once, where from_chars-style reading takes none.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    double value = 0;
    const std::errc error = read_double(text, value);
    // Out of range is still a number: it reads as an infinity or zero, as the standard spelling says.
    if (error != std::errc() && error != std::errc::result_out_of_range) return std::nullopt;
    return value;
}

}  // namespace cli
