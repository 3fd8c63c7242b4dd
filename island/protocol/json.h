#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "island/protocol/pooled_text.h"

namespace island {

// A dynamic JSON value: what call arguments are written in and what a server may send where no fixed type
// applies (a tool's input, a server's "err"). A number is held as a 64-bit integer when it was made from an
// integer or read from text without fraction or exponent that fits one, and as a double otherwise, so that
// an integer read from the wire (a cursor such as 9007199254740993) is written back exactly. An object's
// key order carries no meaning. Strings are UTF-8 `PooledText`s, so the strings of a decoded message share its
// texts' blocks.
//
//     JSON args = JSON::Object{{"sessionId", id}, {"turns", 1}, {"fast", true}};
//
// Equality is structural (numbers by their exact value whatever their form, so 3 == 3.0 and 0 == -0;
// objects regardless of order) and `hashValue` agrees with it. Reading from text: `decode<JSON>(bytes)`
// (protocol/reader.h); writing: `write()`.
class JSON {
  public:
    using Array = std::vector<JSON>;
    using Object = std::map<std::string, JSON, std::less<>>;

    enum class Kind { null, boolean, number, string, array, object };

    JSON() = default;  // null
    JSON(std::nullptr_t) {}
    JSON(bool value) : value_(value) {}
    // Integers become integral numbers (one beyond 64 signed bits becomes a double); there is deliberately
    // no implicit form for other types (a pointer would otherwise turn into a bool).
    template <std::integral I>
    requires(!std::same_as<I, bool>) JSON(I value) {
        if (std::in_range<std::int64_t>(value)) {
            value_ = std::int64_t(value);
        } else {
            value_ = double(value);
        }
    }
    JSON(double value) : value_(value) {}
    JSON(PooledText value) : value_(std::move(value)) {}
    JSON(const std::string& value) : value_(PooledText(value)) {}
    JSON(std::string_view value) : value_(PooledText(value)) {}
    JSON(const char* value) : value_(PooledText(value)) {}
    JSON(Array value) : value_(std::move(value)) {}
    JSON(Object value) : value_(std::move(value)) {}

    Kind kind() const { return value_.index() == integerIndex ? Kind::number : Kind(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The payload of one case, or null when the value is of another case.
    const bool* ifBool() const { return std::get_if<bool>(&value_); }
    // A number of either form, as a double (an integer beyond 2^53 rounds).
    std::optional<double> ifNumber() const;
    // A number held as an integer.
    const std::int64_t* ifInteger() const { return std::get_if<std::int64_t>(&value_); }
    const PooledText* ifString() const { return std::get_if<PooledText>(&value_); }
    const Array* ifArray() const { return std::get_if<Array>(&value_); }
    const Object* ifObject() const { return std::get_if<Object>(&value_); }

    // Compact JSON text. Integers are written as integers, exactly; a double that is integral and below 10^15
    // in magnitude without fraction or exponent (1, never 1.0), every other double as a float. Throws
    // EncodeError for a number that is not finite.
    std::string write() const;

    // The value as a message for the user: a string as it is, anything else as its compact JSON text;
    // empty when the value cannot be written.
    std::string message() const;

    bool operator==(const JSON& other) const;

  private:
    // The alternatives in the order of `Kind`, then the integral form of a number.
    std::variant<std::nullptr_t, bool, double, PooledText, Array, Object, std::int64_t> value_;
    static constexpr std::size_t integerIndex = 6;
};

std::size_t hashValue(const JSON& value);

}  // namespace island

template <>
struct std::hash<island::JSON> {
    std::size_t operator()(const island::JSON& value) const { return island::hashValue(value); }
};
