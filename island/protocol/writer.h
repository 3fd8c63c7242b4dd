#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "island/protocol/json.h"

namespace island {

// Writing wire values as compact JSON text. The few types the island writes give themselves a member
//
//     void write(Writer& w) const {
//         w.field("sessionId", sessionId);   // a required field: always written
//         w.field("effort", effort);         // a std::optional: left out when absent, never written as null
//     }
//
// and `encode(value)` turns such a value (or any JSON, string, number, flag, list or string-keyed map of
// them) into text.

// A value that JSON cannot express: a number that is not finite.
class EncodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace text {
// The low-level pieces of JSON text, appended to `out`.
void writeNull(std::string& out);
void writeBool(std::string& out, bool value);
// Integral values of magnitude below 10^15 (rounding half away from zero gives the value back) are written
// as integers; every other finite number as the shortest float text that reads back to it. Throws
// EncodeError for NaN and the infinities.
void writeNumber(std::string& out, double value);
void writeInteger(std::string& out, std::int64_t value);
// A quoted string; invalid UTF-8 is replaced by U+FFFD so the text stays valid JSON.
void writeString(std::string& out, std::string_view value);
void writeJSON(std::string& out, const JSON& value);
}  // namespace text

class Writer;

template <typename T>
concept WritesFields = requires(const T& value, Writer& writer) {
    value.write(writer);
};

// How one value is written; specialised below for the built-in wire types.
template <typename T>
struct ValueWriter;

// Writes the fields of one JSON object.
class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) {}

    template <typename T>
    void field(std::string_view key, const T& value) {
        writeKey(key);
        ValueWriter<T>::write(out_, value);
    }

    template <typename T>
    void field(std::string_view key, const std::optional<T>& value) {
        if (value) field(key, *value);
    }

  private:
    void writeKey(std::string_view key) {
        if (!first_) out_ += ',';
        first_ = false;
        text::writeString(out_, key);
        out_ += ':';
    }

    std::string& out_;
    bool first_ = true;
};

template <>
struct ValueWriter<bool> {
    static void write(std::string& out, bool value) { text::writeBool(out, value); }
};

template <>
struct ValueWriter<double> {
    static void write(std::string& out, double value) { text::writeNumber(out, value); }
};

template <std::integral T>
requires(!std::same_as<T, bool>) struct ValueWriter<T> {
    static void write(std::string& out, T value) { text::writeInteger(out, std::int64_t(value)); }
};

template <>
struct ValueWriter<std::string> {
    static void write(std::string& out, const std::string& value) { text::writeString(out, value); }
};

template <>
struct ValueWriter<PooledText> {
    static void write(std::string& out, const PooledText& value) { text::writeString(out, value.view()); }
};

template <>
struct ValueWriter<JSON> {
    static void write(std::string& out, const JSON& value) { text::writeJSON(out, value); }
};

template <>
struct ValueWriter<JSONObject> {
    static void write(std::string& out, const JSONObject& entries) {
        out += '{';
        Writer writer(out);
        for (const auto& [key, value] : entries) writer.field(key, value);
        out += '}';
    }
};

template <typename T>
struct ValueWriter<std::vector<T>> {
    static void write(std::string& out, const std::vector<T>& values) {
        out += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) out += ',';
            ValueWriter<T>::write(out, values[i]);
        }
        out += ']';
    }
};

template <typename T, typename Less>
struct ValueWriter<std::map<std::string, T, Less>> {
    static void write(std::string& out, const std::map<std::string, T, Less>& entries) {
        out += '{';
        Writer writer(out);
        for (const auto& [key, value] : entries) writer.field(key, value);
        out += '}';
    }
};

template <WritesFields T>
struct ValueWriter<T> {
    static void write(std::string& out, const T& value) {
        out += '{';
        Writer writer(out);
        value.write(writer);
        out += '}';
    }
};

// The compact JSON text of a value. Throws EncodeError when it holds a number that is not finite.
template <typename T>
std::string encode(const T& value) {
    std::string out;
    ValueWriter<T>::write(out, value);
    return out;
}

}  // namespace island
