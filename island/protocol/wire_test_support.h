#pragma once

#include <concepts>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "island/protocol/hashing.h"
#include "island/protocol/json.h"
#include "island/protocol/reader.h"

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

}  // namespace island::testing
