#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace island {

// Hashing of wire values. Each wire type hashes the fields it compares, in declaration order:
//
//     struct Need {
//         std::string text;
//         std::string at;
//         bool operator==(const Need&) const = default;
//         friend std::size_t hashValue(const Need& n) { return hashOf(n.text, n.at); }
//     };
//
// and is then usable as a key: std::unordered_set<Need, island::Hash>. `hashOf` takes strings, numbers,
// flags, optionals, lists, string-keyed maps, `JSON`, any type with a `hashValue` found by lookup, and Qt
// values without a std::hash (a `QUuid`) through their `qHash`.

inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
    // The 64-bit mixing step of boost::hash_combine's newer form, so that order matters and small values
    // spread.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 12) + (seed >> 4);
    return seed;
}

namespace detail {

// Stops `hashValue` from being reached through an implicit conversion (a double would otherwise become a
// JSON and hash forever): only an exact `hashValue`, found by argument-dependent lookup, counts.
template <typename T>
void hashValue(const T&) = delete;

template <typename T>
concept HasHashValue = requires(const T& value) {
    { hashValue(value) } -> std::convertible_to<std::size_t>;
};

template <typename T>
concept HasStdHash = requires(const T& value) {
    { std::hash<T>{}(value) } -> std::convertible_to<std::size_t>;
};

// Qt declares `qHash` beside its types, so lookup finds it without this header naming Qt.
template <typename T>
concept HasQtHash = requires(const T& value) {
    { qHash(value) } -> std::convertible_to<std::size_t>;
};

// Declared first so that each overload sees the others (a list of optionals, a map of lists).
template <typename T>
std::size_t hashOne(const T& value);
template <typename T>
std::size_t hashOne(const std::optional<T>& value);
template <typename T>
std::size_t hashOne(const std::vector<T>& values);
template <typename T, typename Less>
std::size_t hashOne(const std::map<std::string, T, Less>& entries);

template <typename T>
std::size_t hashOne(const T& value) {
    if constexpr (HasHashValue<T>) {
        return hashValue(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return std::hash<double>{}(value == 0 ? 0.0 : double(value));  // 0 and -0 compare equal
    } else if constexpr (HasStdHash<T>) {
        return std::hash<T>{}(value);
    } else {
        static_assert(HasQtHash<T>, "a wire value needs a hashValue, a std::hash or a qHash");
        return qHash(value);
    }
}

template <typename T>
std::size_t hashOne(const std::optional<T>& value) {
    return value ? hashCombine(1, hashOne(*value)) : 0;
}

template <typename T>
std::size_t hashOne(const std::vector<T>& values) {
    std::size_t seed = values.size();
    for (const auto& value : values) seed = hashCombine(seed, hashOne(value));
    return seed;
}

template <typename T, typename Less>
std::size_t hashOne(const std::map<std::string, T, Less>& entries) {
    std::size_t seed = entries.size();
    for (const auto& [key, value] : entries) {
        seed = hashCombine(seed, hashOne(key));
        seed = hashCombine(seed, hashOne(value));
    }
    return seed;
}

}  // namespace detail

// The combined hash of several fields, in the order given.
template <typename... T>
std::size_t hashOf(const T&... fields) {
    std::size_t seed = 0;
    ((seed = hashCombine(seed, detail::hashOne(fields))), ...);
    return seed;
}

// A hasher for unordered containers of wire values.
struct Hash {
    template <typename T>
    std::size_t operator()(const T& value) const {
        return detail::hashOne(value);
    }
};

}  // namespace island
