/*
 * Supplies the non-template half of record reading and debug printing: the wording of errors, the
 * decoders for scalar values, and the debug text of scalars and of Json. The header's templates
 * walk a field table and call these overloads once they reach a plain value. Each scalar decoder
 * asks for the alternative it accepts with get_if and either assigns `out` or throws DecodeError
 * before touching it, so a refused scalar keeps its former value. Debug text is built by appending
 * to one shared string, which lets nested values recurse without joining temporaries at each
 * level.
 */
#include "cli/support/json_record.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "cli/support/debug_text.h"
#include "cli/support/number_text.h"

namespace cli {

std::string unexpected_text(const Json& found) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                return fmt::format("boolean `{}`", v);
            } else if constexpr (std::is_same_v<T, double>) {
                return fmt::format("floating point `{}`", plain_float_text(v));
            } else if constexpr (std::is_same_v<T, std::string>) {
                return "string " + debug_quoted(v);
            } else if constexpr (std::is_same_v<T, Json::Array>) {
                return "sequence";
            } else if constexpr (std::is_same_v<T, Json::Object>) {
                return "map";
            } else {
                // Integers, signed or unsigned, share this wording: 5 and -3 give "integer `5`"
                // and "integer `-3`". Sequences and maps above are named without their contents,
                // which keeps messages short.
                return fmt::format("integer `{}`", v);
            }
        },
        found.value());
}

// Declared [[noreturn]] in the header, so the decoders can dereference their pointer right after
// the null check without an else branch.
void throw_invalid_type(const Json& found, std::string_view expected) {
    throw DecodeError(fmt::format("invalid type: {}, expected {}", unexpected_text(found), expected));
}

void throw_invalid_length(std::size_t length, std::string_view expected) {
    throw DecodeError(fmt::format("invalid length {}, expected {}", length, expected));
}

std::string missing_field_text(std::string_view key) {
    return fmt::format("missing field `{}`", key);
}

std::string duplicate_field_text(std::string_view key) {
    return fmt::format("duplicate field `{}`", key);
}

std::string expecting_with_length(std::string_view expecting, std::size_t count) {
    // Only a count of 1 drops the "s"; zero is plural. "struct Task" and 3 give "struct Task with
    // 3 elements".
    return fmt::format("{} with {} element{}", expecting, count, count == 1 ? "" : "s");
}

std::string elements_in_sequence_text(std::size_t count) {
    return fmt::format("{} element{} in sequence", count, count == 1 ? "" : "s");
}

void decode(const Json& json, std::string& out) {
    const auto* text = json.get_if<std::string>();
    // No conversion is tried: the number 5 or a null is refused for a string field. Null is
    // acceptable only where the optional overload handles it before coming here.
    if (text == nullptr) throw_invalid_type(json, "a string");
    out = *text;
}

void decode(const Json& json, bool& out) {
    const auto* flag = json.get_if<bool>();
    if (flag == nullptr) throw_invalid_type(json, "a boolean");
    out = *flag;
}

namespace {

// Reads an unsigned integer no larger than `max`; `expected` names the type in error texts.
std::uint64_t decode_unsigned(const Json& json, std::uint64_t max, std::string_view expected) {
    if (const auto* number = json.get_if<std::uint64_t>()) {
        // The limit is checked on the full 64-bit value, before any narrowing. For u16, 70000 is
        // above 65535 and is reported as an invalid value, not as an invalid type.
        if (*number > max) {
            throw DecodeError(fmt::format("invalid value: integer `{}`, expected {}", *number, expected));
        }
        return *number;
    }
    if (const auto* number = json.get_if<std::int64_t>()) {
        // A number held as signed, such as -1, is an integer of the wrong range, so it also gets
        // the "invalid value" wording.
        throw DecodeError(fmt::format("invalid value: integer `{}`, expected {}", *number, expected));
    }
    // Floating point numbers end here even when whole: 8080.0 is refused as a type, not rounded to
    // 8080.
    throw_invalid_type(json, expected);
}

}  // namespace

void decode(const Json& json, std::uint16_t& out) {
    // The cast cannot drop bits, because decode_unsigned has already refused anything above 65535.
    out = static_cast<std::uint16_t>(decode_unsigned(json, std::numeric_limits<std::uint16_t>::max(), "u16"));
}

void decode(const Json& json, std::uint64_t& out) {
    out = decode_unsigned(json, std::numeric_limits<std::uint64_t>::max(), "u64");
}

void decode(const Json& json, double& out) {
    if (const auto* number = json.get_if<double>()) {
        out = *number;
    } else if (const auto* number = json.get_if<std::uint64_t>()) {
        // Integers are accepted for a double field, so 210 reads as 210.0. Magnitudes above 2^53
        // may be rounded to the nearest double.
        out = static_cast<double>(*number);
    } else if (const auto* number = json.get_if<std::int64_t>()) {
        out = static_cast<double>(*number);
    } else {
        throw_invalid_type(json, "f64");
    }
}

void decode(const Json& json, Json& out) {
    // Any kind of value is accepted, null included; what is stored is the result of sorted(), not
    // the argument as it stands.
    out = json.sorted();
}

void append_debug(std::string& out, const std::string& text) {
    out += debug_quoted(text);
}
void append_debug(std::string& out, bool flag) {
    out += flag ? "true" : "false";
}
void append_debug(std::string& out, std::uint16_t number) {
    // Typed record fields print bare numbers, while a number inside a Json value is wrapped as
    // Number(...) by the overload below.
    out += std::to_string(number);
}
void append_debug(std::string& out, std::uint64_t number) {
    out += std::to_string(number);
}
void append_debug(std::string& out, double number) {
    out += debug_float_text(number);
}

void append_debug(std::string& out, const Json& json) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                out += "Null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "Bool(true)" : "Bool(false)";
            } else if constexpr (std::is_same_v<T, double>) {
                out += "Number(" + json_number_text(v) + ")";
            } else if constexpr (std::is_same_v<T, std::string>) {
                out += "String(" + debug_quoted(v) + ")";
            } else if constexpr (std::is_same_v<T, Json::Array>) {
                out += "Array ";
                // Goes to the vector template, which writes the brackets and separators and calls
                // back into this overload for each element. That mutual recursion handles any
                // nesting.
                append_debug(out, v);
            } else if constexpr (std::is_same_v<T, Json::Object>) {
                out += "Object {";
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i > 0) out += ", ";
                    out += debug_quoted(v[i].first) + ": ";
                    append_debug(out, v[i].second);
                }
                out += "}";
            } else {
                out += fmt::format("Number({})", v);
            }
        },
        json.value());
}

}  // namespace cli
