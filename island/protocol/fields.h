#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "island/protocol/hashing.h"
#include "island/protocol/reader.h"
#include "island/protocol/writer.h"

namespace island {

// One list of a wire type's fields, in declaration order, from which its equality, hash, read and write all
// follow, so that a field added to the type cannot be compared but not hashed, or read but not written:
//
//     struct Need {
//         std::string text;
//         std::string at;
//
//         static constexpr auto fields() { return std::tuple{field("text", &Need::text),
//                                                            field("at", &Need::at)}; }
//         friend bool operator==(const Need& a, const Need& b) { return fieldsEqual(a, b); }
//         friend std::size_t hashValue(const Need& n) { return fieldsHash(n); }
//         static Need read(const Reader& r) { return readFields<Need>(r); }
//         void write(Writer& w) const { writeFields(w, *this); }
//     };
//
// A field of an optional type (`std::optional`, `OptionalBox`) is optional on the wire: missing or null
// reads as absent, and absent is left out when written; any other field is required. The hash combines the
// fields in order, an optional one with a presence mark (see hashing.h). Types whose fields read by other
// rules (tolerant reads, defaults, renamed keys) keep a `read` of their own.

// One field: its key on the wire and the member that holds it.
template <typename Owner, typename Member>
struct WireField {
    std::string_view key;
    Member Owner::*member;

    const Member& of(const Owner& value) const { return value.*member; }
    Member& of(Owner& value) const { return value.*member; }
};

template <typename Owner, typename Member>
constexpr WireField<Owner, Member> field(std::string_view key, Member Owner::*member) {
    return {key, member};
}

template <typename T>
concept HasFields = requires {
    T::fields();
};

namespace detail {

// Whether a member's type is an optional on the wire, and the type of its value.
template <typename T>
struct WireOptional : std::false_type {};
template <typename T>
struct WireOptional<std::optional<T>> : std::true_type {
    using Value = T;
};
template <typename T>
requires requires {
    typename T::OptionalOf;
}
struct WireOptional<T> : std::true_type {
    using Value = typename T::OptionalOf;
};

template <typename T, typename Visit>
void forEachField(Visit&& visit) {
    std::apply([&](const auto&... fields) { (visit(fields), ...); }, T::fields());
}

}  // namespace detail

template <HasFields T>
bool fieldsEqual(const T& a, const T& b) {
    return std::apply([&](const auto&... fields) { return ((fields.of(a) == fields.of(b)) && ...); },
                      T::fields());
}

template <HasFields T>
std::size_t fieldsHash(const T& value) {
    return std::apply([&](const auto&... fields) { return hashOf(fields.of(value)...); }, T::fields());
}

template <HasFields T>
T readFields(const Reader& r) {
    T value{};
    detail::forEachField<T>([&](const auto& field) {
        using Member = std::remove_cvref_t<decltype(field.of(value))>;
        if constexpr (detail::WireOptional<Member>::value) {
            field.of(value) = r.optional<typename detail::WireOptional<Member>::Value>(field.key);
        } else {
            field.of(value) = r.required<Member>(field.key);
        }
    });
    return value;
}

template <HasFields T>
void writeFields(Writer& w, const T& value) {
    detail::forEachField<T>([&](const auto& field) {
        using Member = std::remove_cvref_t<decltype(field.of(value))>;
        if constexpr (detail::WireOptional<Member>::value) {
            if (field.of(value)) w.field(field.key, *field.of(value));
        } else {
            w.field(field.key, field.of(value));
        }
    });
}

// A field-listed type nested in another is written the same way, whether or not it has a `write` of its own.
template <HasFields T>
requires(!WritesFields<T>) struct ValueWriter<T> {
    static void write(std::string& out, const T& value) {
        out += '{';
        Writer writer(out);
        writeFields(writer, value);
        out += '}';
    }
};

}  // namespace island
