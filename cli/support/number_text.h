#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace cli {

// Three spellings of a double, all with the fewest digits that read back as the same value.

// JSON: plain decimals for magnitudes from 1e-5 up to below 1e16, a whole number keeping ".0" (210.0),
// exponent form outside that range (1e16, 1.5e-7); "null" for NaN and the infinities.
std::string json_number_text(double value);

// Debug text: plain decimals from 1e-4 up to below 1e16 with at least one digit after the point,
// exponent form outside (1e-5, 1e16); NaN, inf and -inf spelled out.
std::string debug_float_text(double value);

// Error messages: always plain decimals, never an exponent, a whole number keeping ".0".
std::string plain_float_text(double value);

// Reading numbers typed on the command line. The whole text must be the number: no blanks, no units.
// Unsigned: ASCII digits with an optional leading "+", within the type's range.
std::optional<std::uint64_t> read_unsigned(std::string_view text, std::uint64_t max);
// Signed: the same with an optional "-" instead.
std::optional<std::int64_t> read_signed(std::string_view text, std::int64_t min, std::int64_t max);
// The whole text as a double, read as std::from_chars reads one (an optional "-", no "+", blanks or
// hexadecimal; "inf", "nan" in any case). result_out_of_range where the magnitude is past the largest double
// or rounds to zero, with `value` then the infinity or the zero it comes to. std::from_chars
// itself is not used for doubles: it links libm into the tool, one more library every start loads.
std::errc read_double(std::string_view text, double& value);
// Floating point: decimal with optional sign, fraction and exponent, or "inf", "infinity", "nan" in any
// case.
std::optional<double> read_float(std::string_view text);

}  // namespace cli
