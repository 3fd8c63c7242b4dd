#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace cli {

// One JSON value. Numbers keep the form they were read in: a whole number that fits 64 bits stays an
// integer (unsigned, or signed when negative), anything else is a double. Objects keep their members in
// the order they were read, repeated keys included; `sorted()` gives the usual map view of an object.
class Json {
  public:
    using Array = std::vector<Json>;
    using Member = std::pair<std::string, Json>;
    using Object = std::vector<Member>;
    using Value =
        std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;

    Json() : value_(nullptr) {}
    Json(std::nullptr_t) : value_(nullptr) {}
    Json(bool flag) : value_(flag) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Json(T number) {
        if constexpr (std::is_signed_v<T>) {
            if (number < 0) {
                value_ = static_cast<std::int64_t>(number);
                return;
            }
        }
        value_ = static_cast<std::uint64_t>(number);
    }
    Json(double number) : value_(number) {}
    Json(std::string text) : value_(std::move(text)) {}
    Json(std::string_view text) : value_(std::string(text)) {}
    Json(const char* text) : value_(std::string(text)) {}
    Json(Array elements) : value_(std::move(elements)) {}
    Json(Object members) : value_(std::move(members)) {}

    const Value& value() const { return value_; }
    Value& value() { return value_; }

    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&value_);
    }
    template <class T>
    T* get_if() {
        return std::get_if<T>(&value_);
    }
    bool is_null() const { return std::holds_alternative<std::nullptr_t>(value_); }

    // The value of the last member named `key`, or nullptr when this is not an object or has no such key.
    const Json* find(std::string_view key) const;

    // A copy in which every object, at every depth, has its keys in ascending byte order and holds each
    // key once, the last value read for it winning.
    Json sorted() const;

    bool operator==(const Json&) const = default;

  private:
    Value value_;
};

}  // namespace cli
