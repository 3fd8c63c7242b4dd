#include "cli/support/number_text.h"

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
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    Decimal decimal;
    if (!text.empty() && text.front() == '-') {
        decimal.negative = true;
        text.remove_prefix(1);
    }
    auto e = text.find('e');
    for (char c : text.substr(0, e)) {
        if (c != '.') decimal.digits.push_back(c);
    }
    int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    decimal.point = exponent + 1;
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

std::optional<double> read_float(std::string_view text) {
    // from_chars takes no "+", and would read a second sign after one.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range is still a number: it reads as an infinity or zero, as the standard spelling says.
    if (error == std::errc::result_out_of_range && end == text.data() + text.size()) {
        return std::strtod(std::string(text).c_str(), nullptr);
    }
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace cli
