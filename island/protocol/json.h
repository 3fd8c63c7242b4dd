#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "island/protocol/pooled_text.h"

namespace island {

class JSON;

// The entries of a JSON object, sorted by key, each key once, side by side in one allocation: a large
// message's tool inputs take one allocation an object rather than one an entry. Reads like a
// `std::map<std::string, JSON>` with lookups by any text; inserting and erasing move the entries after.
class JSONObject {
  public:
    using key_type = std::string;
    using mapped_type = JSON;
    using value_type = std::pair<std::string, JSON>;
    using size_type = std::size_t;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    JSONObject() = default;
    // A repeated key keeps its first value, as inserting one by one does.
    JSONObject(std::initializer_list<value_type> entries);
    explicit JSONObject(std::vector<value_type> entries);

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    bool empty() const;
    size_type size() const;

    iterator find(std::string_view key);
    const_iterator find(std::string_view key) const;
    bool contains(std::string_view key) const;
    size_type count(std::string_view key) const;
    // Throws std::out_of_range when the key is missing.
    JSON& at(std::string_view key);
    const JSON& at(std::string_view key) const;
    // The value under `key`, null when it was missing.
    JSON& operator[](std::string_view key);

    // Each puts the entry in unless the key is there already, and says where it is and whether it went in.
    std::pair<iterator, bool> insert(value_type entry);
    template <typename... Args>
    std::pair<iterator, bool> emplace(Args&&... args);
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args);
    // Puts the value under `key`, replacing one that was there.
    template <typename V>
    std::pair<iterator, bool> insert_or_assign(std::string_view key, V&& value);
    size_type erase(std::string_view key);
    iterator erase(const_iterator at);
    void clear();

    friend bool operator==(const JSONObject& a, const JSONObject& b);
    friend std::size_t hashValue(const JSONObject& object);

  private:
    iterator lowerBound(std::string_view key);
    // Sorts entries given in any order, keeping the first of a repeated key.
    void settle();
    std::vector<value_type> entries_;
};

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
    using Object = JSONObject;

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

inline JSONObject::JSONObject(std::initializer_list<value_type> entries) : entries_(entries) {
    settle();
}
inline JSONObject::JSONObject(std::vector<value_type> entries) : entries_(std::move(entries)) {
    settle();
}
inline JSONObject::iterator JSONObject::begin() {
    return entries_.begin();
}
inline JSONObject::iterator JSONObject::end() {
    return entries_.end();
}
inline JSONObject::const_iterator JSONObject::begin() const {
    return entries_.begin();
}
inline JSONObject::const_iterator JSONObject::end() const {
    return entries_.end();
}
inline bool JSONObject::empty() const {
    return entries_.empty();
}
inline JSONObject::size_type JSONObject::size() const {
    return entries_.size();
}
inline JSONObject::iterator JSONObject::lowerBound(std::string_view key) {
    return std::partition_point(entries_.begin(), entries_.end(), [key](const value_type& entry) {
        return std::string_view(entry.first) < key;
    });
}
inline JSONObject::iterator JSONObject::find(std::string_view key) {
    const iterator at = lowerBound(key);
    return at != entries_.end() && at->first == key ? at : entries_.end();
}
inline JSONObject::const_iterator JSONObject::find(std::string_view key) const {
    return const_cast<JSONObject*>(this)->find(key);
}
inline bool JSONObject::contains(std::string_view key) const {
    return find(key) != end();
}
inline JSONObject::size_type JSONObject::count(std::string_view key) const {
    return contains(key) ? 1 : 0;
}
inline const JSON& JSONObject::at(std::string_view key) const {
    const const_iterator found = find(key);
    if (found == end()) throw std::out_of_range("no such key in the JSON object");
    return found->second;
}
inline JSON& JSONObject::at(std::string_view key) {
    return const_cast<JSON&>(std::as_const(*this).at(key));
}
inline JSON& JSONObject::operator[](std::string_view key) {
    return try_emplace(key).first->second;
}
inline std::pair<JSONObject::iterator, bool> JSONObject::insert(value_type entry) {
    const iterator at = lowerBound(entry.first);
    if (at != entries_.end() && at->first == entry.first) return {at, false};
    return {entries_.insert(at, std::move(entry)), true};
}
template <typename... Args>
std::pair<JSONObject::iterator, bool> JSONObject::emplace(Args&&... args) {
    return insert(value_type(std::forward<Args>(args)...));
}
template <typename... Args>
std::pair<JSONObject::iterator, bool> JSONObject::try_emplace(std::string_view key, Args&&... args) {
    const iterator at = lowerBound(key);
    if (at != entries_.end() && at->first == key) return {at, false};
    return {entries_.emplace(at, std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::forward<Args>(args)...)),
            true};
}
template <typename V>
std::pair<JSONObject::iterator, bool> JSONObject::insert_or_assign(std::string_view key, V&& value) {
    const iterator at = lowerBound(key);
    if (at != entries_.end() && at->first == key) {
        at->second = JSON(std::forward<V>(value));
        return {at, false};
    }
    return {entries_.emplace(at, std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::forward<V>(value))),
            true};
}
inline JSONObject::size_type JSONObject::erase(std::string_view key) {
    const iterator found = find(key);
    if (found == entries_.end()) return 0;
    entries_.erase(found);
    return 1;
}
inline JSONObject::iterator JSONObject::erase(const_iterator at) {
    return entries_.erase(at);
}
inline void JSONObject::clear() {
    entries_.clear();
}
inline bool operator==(const JSONObject& a, const JSONObject& b) {
    return a.entries_ == b.entries_;
}

}  // namespace island

template <>
struct std::hash<island::JSON> {
    std::size_t operator()(const island::JSON& value) const { return island::hashValue(value); }
};
