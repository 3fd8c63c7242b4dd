#pragma once

#include <chrono>
#include <concepts>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "island/protocol/fields.h"
#include "island/protocol/hashing.h"
#include "island/protocol/json.h"
#include "island/protocol/optional_box.h"
#include "island/protocol/pooled_text.h"
#include "island/protocol/reader.h"
#include "island/protocol/shared_text.h"
#include "island/protocol/stamp.h"
#include "island/protocol/uuid.h"
#include "island/protocol/writer.h"

namespace island::testing {

// The value read from `text`, or nothing when it does not read as T.
template <typename T>
std::optional<T> tryDecode(std::string_view text) {
    try {
        return decode<T>(text);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

template <typename T, std::same_as<JSON> Value>
std::optional<T> tryDecode(const Value& value) {
    return tryDecode<T>(value.write());
}

// Whether every T hashes as wire values do (a `hashValue` found by lookup), so that it can key an unordered
// container with island::Hash.
template <typename... T>
inline constexpr bool hashable = (island::detail::HasHashValue<T> && ...);

// `object` with the given keys set (a JSON value) or removed (nothing), for tables of variations on one
// valid wire object.
inline JSON edited(JSON::Object object,
                   std::initializer_list<std::pair<std::string, std::optional<JSON>>> edits) {
    for (const auto& [key, value] : edits) {
        if (value) {
            object.insert_or_assign(key, *value);
        } else {
            object.erase(key);
        }
    }
    return JSON(std::move(object));
}

namespace detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsOptional<OptionalBox<T>> : std::true_type {};

// Makes `value` differ from what it was, keeping its presence when it is an optional.
template <typename T>
void alter(T& value) {
    if constexpr (IsOptional<T>::value) {
        if (value) {
            alter(*value);
        } else {
            value.emplace();
        }
    } else if constexpr (std::same_as<T, bool>) {
        value = !value;
    } else if constexpr (std::is_arithmetic_v<T>) {
        value = T(value + 1);
    } else if constexpr (std::same_as<T, std::string>) {
        value += '~';
    } else if constexpr (std::same_as<T, SharedText>) {
        value = SharedText(value.str() + '~');
    } else if constexpr (std::same_as<T, PooledText>) {
        value = PooledText(value.str() + '~');
    } else if constexpr (std::same_as<T, Stamp>) {
        value = Stamp(value.time().value_or(WallTime()) + std::chrono::seconds(1));
    } else if constexpr (std::same_as<T, JSON>) {
        value = JSON(JSON::Array{value});
    } else if constexpr (std::same_as<T, QUuid>) {
        value.data1 += 1;
    } else if constexpr (HasFields<T>) {
        alter(std::get<0>(T::fields()).of(value));
    } else {
        value.emplace_back();  // a list
    }
}

}  // namespace detail

// What of `sample` is not seen by the type's equality, hash or wire form: for each field of its field list,
// a copy with that field changed (and, for an optional field, one with its presence flipped) must differ
// from `sample`, hash differently and read back from its own written form. Answers "key: what failed" for
// each miss; fill every optional field of `sample` so that a change inside one is tried too.
//
// It also checks that the list names every member of T, in declaration order: each field must sit where the
// member before it ends (after alignment), and the last one must end the object.
template <HasFields T>
std::vector<std::string> fieldsLeftOut(const T& sample) {
    std::vector<std::string> misses;
    {
        const auto* start = reinterpret_cast<const char*>(&sample);
        std::size_t end = 0;
        auto alignedUp = [](std::size_t at, std::size_t alignment) {
            return (at + alignment - 1) / alignment * alignment;
        };
        std::apply(
            [&](const auto&... fields) {
                (
                    [&](const auto& field) {
                        using Member = std::remove_cvref_t<decltype(field.of(sample))>;
                        const auto at = std::size_t(reinterpret_cast<const char*>(&field.of(sample)) - start);
                        if (at != alignedUp(end, alignof(Member))) {
                            misses.push_back(std::string(field.key) +
                                             ": not where the member before it ends");
                        }
                        end = at + sizeof(Member);
                    }(fields),
                    ...);
            },
            T::fields());
        if (alignedUp(end, alignof(T)) != sizeof(T)) misses.push_back("members after the last field");
    }
    auto check = [&](std::string_view key, const char* change, const T& changed) {
        const std::string what = std::string(key) + " " + change + ": ";
        if (changed == sample) misses.push_back(what + "equality");
        if (hashValue(changed) == hashValue(sample)) misses.push_back(what + "hash");
        const auto back = tryDecode<T>(encode(changed));
        if (!back || !(*back == changed)) misses.push_back(what + "wire form");
    };
    std::apply(
        [&](const auto&... fields) {
            (
                [&](const auto& field) {
                    T changed = sample;
                    detail::alter(field.of(changed));
                    check(field.key, "changed", changed);
                    using Member = std::remove_cvref_t<decltype(field.of(changed))>;
                    if constexpr (detail::IsOptional<Member>::value) {
                        T flipped = sample;
                        if (field.of(flipped)) {
                            field.of(flipped).reset();
                        } else {
                            field.of(flipped).emplace();
                        }
                        check(field.key, "present or absent", flipped);
                    }
                }(fields),
                ...);
        },
        T::fields());
    return misses;
}

}  // namespace island::testing
