#pragma once

// Typed reading, writing and debug text of records described by a field table.
//
// A record type declares its names and one table of fields:
//
//   struct LinkedOrg {
//       std::string name;
//       ...
//       static constexpr std::string_view record_name = "LinkedOrg";            // debug text
//       static constexpr std::string_view record_expecting = "struct LinkedOrg"; // error texts
//       static constexpr auto fields() { return std::tuple{field("name", &LinkedOrg::name), ...}; }
//   };
//
// and then `decode(json, record)`, `to_json(record)` and `debug_text(record)` work for it, and for
// optionals, lists and nested records of it. Reading accepts the object form (keys in any order, unknown
// keys skipped, repeated known keys refused) and the array form (values in field order). Errors are
// thrown as DecodeError, without a position: the caller knows where the JSON text ended.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/support/json.h"

namespace cli {

class DecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What reading makes of a field whose key is missing.
enum class Absent {
    required,        // an error in both forms
    none,            // nothing (or the type's empty value: false, "", []) in both forms
    none_in_object,  // nothing in the object form; the array form must still hold a value (null serves)
};

// How writing treats a field that holds nothing, false or an empty list.
enum class Written { always, omitted_when_empty };

template <class Owner, class T>
struct Field {
    std::string_view key;   // the wire key
    std::string_view name;  // the name in debug text
    T Owner::*member;
    Absent absent;
    Written written;
};

template <class Owner, class T>
constexpr Field<Owner, T> field(std::string_view key, std::string_view name, T Owner::*member,
                                Absent absent = Absent::required, Written written = Written::always) {
    return {key, name, member, absent, written};
}

// A field whose wire key is its name.
template <class Owner, class T>
constexpr Field<Owner, T> field(std::string_view key, T Owner::*member, Absent absent = Absent::required,
                                Written written = Written::always) {
    return {key, key, member, absent, written};
}

template <class T>
concept Record = requires {
    { T::record_name } -> std::convertible_to<std::string_view>;
    { T::record_expecting } -> std::convertible_to<std::string_view>;
    T::fields();
};

// "string \"x\"", "integer `5`", "floating point `1.5`", "boolean `true`", "null", "sequence", "map".
std::string unexpected_text(const Json& found);
[[noreturn]] void throw_invalid_type(const Json& found, std::string_view expected);
[[noreturn]] void throw_invalid_length(std::size_t length, std::string_view expected);
std::string missing_field_text(std::string_view key);
std::string duplicate_field_text(std::string_view key);
// "struct X with 3 elements", "struct variant Response::Sent with 1 element".
std::string expecting_with_length(std::string_view expecting, std::size_t count);
// "1 element in sequence", "3 elements in sequence".
std::string elements_in_sequence_text(std::size_t count);

// --- reading ---------------------------------------------------------------------------------------------

void decode(const Json& json, std::string& out);    // a string
void decode(const Json& json, bool& out);           // a boolean
void decode(const Json& json, std::uint16_t& out);  // an integer 0..65535
void decode(const Json& json, std::uint64_t& out);  // an integer 0..2^64-1
void decode(const Json& json, double& out);         // any number
void decode(const Json& json, Json& out);           // any value, objects in sorted map form
template <class T>
void decode(const Json& json, std::optional<T>& out);
template <class T>
void decode(const Json& json, std::vector<T>& out);
template <Record T>
void decode(const Json& json, T& out);

template <class T>
void decode(const Json& json, std::optional<T>& out) {
    if (json.is_null()) {
        out.reset();
        return;
    }
    T value{};
    decode(json, value);
    out = std::move(value);
}

template <class T>
void decode(const Json& json, std::vector<T>& out) {
    const auto* elements = json.get_if<Json::Array>();
    if (elements == nullptr) throw_invalid_type(json, "a sequence");
    out.clear();
    out.reserve(elements->size());
    for (const auto& element : *elements) decode(element, out.emplace_back());
}

template <class T, std::size_t... I, class Visit>
void for_each_field(Visit&& visit, std::index_sequence<I...>) {
    constexpr auto fields = T::fields();
    (visit(std::integral_constant<std::size_t, I>{}, std::get<I>(fields)), ...);
}

template <class T, class Visit>
void for_each_field(Visit&& visit) {
    constexpr auto count = std::tuple_size_v<decltype(T::fields())>;
    for_each_field<T>(std::forward<Visit>(visit), std::make_index_sequence<count>{});
}

template <Record T>
void decode_members(const Json::Object& members, T& out) {
    constexpr auto count = std::tuple_size_v<decltype(T::fields())>;
    std::array<bool, count> seen{};
    for (const auto& member : members) {
        for_each_field<T>([&](auto index, const auto& field) {
            if (member.first != field.key) return;
            if (seen[index]) throw DecodeError(duplicate_field_text(field.key));
            seen[index] = true;
            decode(member.second, out.*field.member);
        });
    }
    for_each_field<T>([&](auto index, const auto& field) {
        if (!seen[index] && field.absent == Absent::required)
            throw DecodeError(missing_field_text(field.key));
    });
}

template <Record T>
void decode_elements(const Json::Array& elements, T& out) {
    constexpr auto count = std::tuple_size_v<decltype(T::fields())>;
    for_each_field<T>([&](auto index, const auto& field) {
        if (index < elements.size()) {
            decode(elements[index], out.*field.member);
        } else if (field.absent != Absent::none) {
            throw_invalid_length(index, expecting_with_length(T::record_expecting, count));
        }
    });
    if (elements.size() > count) {
        throw_invalid_length(elements.size(), elements_in_sequence_text(count));
    }
}

template <Record T>
void decode(const Json& json, T& out) {
    if (const auto* members = json.get_if<Json::Object>()) {
        decode_members(*members, out);
    } else if (const auto* elements = json.get_if<Json::Array>()) {
        decode_elements(*elements, out);
    } else {
        throw_invalid_type(json, T::record_expecting);
    }
}

// --- writing ---------------------------------------------------------------------------------------------

inline Json to_json(const std::string& text) {
    return Json(text);
}
inline Json to_json(bool flag) {
    return Json(flag);
}
inline Json to_json(std::uint16_t number) {
    return Json(number);
}
inline Json to_json(std::uint64_t number) {
    return Json(number);
}
inline Json to_json(double number) {
    return Json(number);
}
inline Json to_json(const Json& json) {
    return json;
}
template <class T>
Json to_json(const std::optional<T>& value);
template <class T>
Json to_json(const std::vector<T>& values);
template <Record T>
Json to_json(const T& record);

template <class T>
Json to_json(const std::optional<T>& value) {
    return value ? to_json(*value) : Json();
}

template <class T>
Json to_json(const std::vector<T>& values) {
    Json::Array elements;
    elements.reserve(values.size());
    for (const auto& value : values) elements.push_back(to_json(value));
    return elements;
}

template <class T>
bool holds_nothing(const std::optional<T>& value) {
    return !value.has_value();
}
inline bool holds_nothing(bool flag) {
    return !flag;
}
template <class T>
bool holds_nothing(const std::vector<T>& values) {
    return values.empty();
}

// The record's members in field order, under their wire keys.
template <Record T>
Json::Object to_json_members(const T& record) {
    Json::Object members;
    for_each_field<T>([&](auto, const auto& field) {
        const auto& value = record.*field.member;
        if constexpr (requires { holds_nothing(value); }) {
            if (field.written == Written::omitted_when_empty && holds_nothing(value)) return;
        }
        members.emplace_back(std::string(field.key), to_json(value));
    });
    return members;
}

template <Record T>
Json to_json(const T& record) {
    return to_json_members(record);
}

// --- debug text ------------------------------------------------------------------------------------------

void append_debug(std::string& out, const std::string& text);
void append_debug(std::string& out, bool flag);
void append_debug(std::string& out, std::uint16_t number);
void append_debug(std::string& out, std::uint64_t number);
void append_debug(std::string& out, double number);
void append_debug(std::string& out, const Json& json);  // Null, Bool(true), Number(1), String("x"), ...
template <class T>
void append_debug(std::string& out, const std::optional<T>& value);
template <class T>
void append_debug(std::string& out, const std::vector<T>& values);
template <Record T>
void append_debug(std::string& out, const T& record);

template <class T>
void append_debug(std::string& out, const std::optional<T>& value) {
    if (!value) {
        out += "None";
        return;
    }
    out += "Some(";
    append_debug(out, *value);
    out += ")";
}

template <class T>
void append_debug(std::string& out, const std::vector<T>& values) {
    out += "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        append_debug(out, values[i]);
    }
    out += "]";
}

// Name { field: value, ... }
template <Record T>
void append_debug(std::string& out, const T& record) {
    out += T::record_name;
    out += " { ";
    bool first = true;
    for_each_field<T>([&](auto, const auto& field) {
        if (!first) out += ", ";
        first = false;
        out += field.name;
        out += ": ";
        append_debug(out, record.*field.member);
    });
    out += " }";
}

template <class T>
std::string debug_text(const T& value) {
    std::string out;
    append_debug(out, value);
    return out;
}

}  // namespace cli
