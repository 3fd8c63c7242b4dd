#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/support/json.h"

namespace cli {

enum class JsonStyle {
    compact,  // no white space at all: what goes over the socket
    pretty,   // two blanks of indentation a level, ": " after keys: what --json prints
};

// Writes JSON text member by member. Strings escape only what JSON requires (quote, backslash, control
// bytes; \u00xx in lower case), numbers use json_number_text, and non-finite doubles are written null.
class JsonWriter {
  public:
    explicit JsonWriter(JsonStyle style = JsonStyle::compact) : style_(style) {}

    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view text);
    JsonWriter& boolean(bool flag);
    JsonWriter& null();
    JsonWriter& number(double value);
    JsonWriter& number(std::uint64_t value);
    JsonWriter& number(std::int64_t value);
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, std::uint64_t> &&
             !std::same_as<T, std::int64_t>) JsonWriter& number(T value) {
        if constexpr (std::is_signed_v<T>) return number(static_cast<std::int64_t>(value));
        return number(static_cast<std::uint64_t>(value));
    }
    JsonWriter& value(const Json& json);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

  private:
    void before_value();
    void quote(std::string_view text);
    void close(char bracket);
    void new_line();

    JsonStyle style_;
    std::string out_;
    std::vector<bool> empty_;  // per open container: nothing written in it yet
    bool after_key_ = false;
};

std::string write_json(const Json& json, JsonStyle style = JsonStyle::compact);

// Writes `json` in the pretty form to standard output, followed by one line feed.
void print_json(const Json& json);

}  // namespace cli
