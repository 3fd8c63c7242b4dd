#pragma once

#include <QByteArray>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "island/protocol/hashing.h"
#include "island/protocol/json.h"

namespace island {

// Reading wire values from JSON text.
//
// A wire type reads itself from one JSON object with a static `read`, one line a field:
//
//     static SessionItem read(const Reader& r) {
//         return {
//             // missing, null or of the wrong type: fails
//             .sessionId = r.required<std::string>("sessionId"),
//             // missing or null: absent; of the wrong type: fails
//             .effort = r.optional<std::string>("effort"),
//             // nested wire types read the same way
//             .need = r.optional<Need>("need"),
//         };
//     }
//
// and `decode<SessionItem>(bytes)` parses a message and reads it. The rules live here, once:
// - `required<T>`: the key must be present, not null, and read as T.
// - `optional<T>`: a missing key or null gives nothing; any other value must read as T.
// - `tolerant<T>`: never fails; nothing for a missing key, null, a wrong type or a T that fails inside.
// - a `std::vector<T>` fails with its first bad element; a `std::vector<Lenient<T>>` never fails for its
//   elements (a bad one becomes an empty `Lenient`).
// - text is a JSON string only, a flag true/false only, an integer a number with a whole value, a double
//   any number; keys not asked for are ignored.
// Types readable as T: bool, double, integers, std::string, JSON, std::optional<T> (null gives nothing),
// std::vector<T>, std::map<std::string, T> (an object), Lenient<T>, Reader, Value and std::string_view (views,
// valid only during the read), and every type with `static T read(const Reader&)` or `static T read(const Value&)`.
//
// Text with half a surrogate pair escaped (`"\ud83d"`, what a writer leaves when it cuts a string inside an
// emoji) reads with U+FFFD in its place rather than failing the whole message.
//
// Failures throw DecodeError, which names where in the message the value failed. Reading touches no shared
// state, so any thread may decode (replies are decoded on a QThreadPool thread).

// Why a value could not be read, and where: for example `events[3].sessionId: missing`.
class DecodeError : public std::exception {
  public:
    explicit DecodeError(std::string problem);

    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

    // Called while the error travels outwards, so the path reads from the outermost value in.
    void insideKey(std::string_view key);
    void insideIndex(std::size_t index);

  private:
    void update();
    std::string path_;
    std::string problem_;
    std::string text_;
};

// The name of an object key, looked up at run time. Made from any text; there is no integer form.
struct Key {
    std::string_view stringValue;
    constexpr Key(const char* text) : stringValue(text) {}
    constexpr Key(std::string_view text) : stringValue(text) {}
    Key(const std::string& text) : stringValue(text) {}
};

struct ValueMember;

// A view of one JSON value inside a parsed message; valid only while that message is being read.
class Value {
  public:
    JSON::Kind kind() const;
    bool isNull() const { return kind() == JSON::Kind::null; }

    // Strict conversions: each throws DecodeError when the value is of another kind.
    bool toBool() const;
    double toDouble() const;
    std::int64_t toInteger() const;  // a number with a whole value within 64 bits
    std::string_view toStringView() const;
    JSON toJSON() const;

    // For an object: the value under `key`, or nothing. Throws DecodeError when this is not an object.
    std::optional<Value> find(Key key) const;

    // Calls `visit(const Value&)` for each element of an array, in order, or `visit(std::string_view key,
    // const Value&)` for each entry of an object. Throws DecodeError when the value is of another kind.
    template <typename F>
    void forEachElement(F&& visit) const {
        eachElement(&visit,
                    [](void* f, const Value& v) { (*static_cast<std::remove_reference_t<F>*>(f))(v); });
    }
    template <typename F>
    void forEachMember(F&& visit) const {
        eachMember(&visit, [](void* f, std::string_view key, const Value& v) {
            (*static_cast<std::remove_reference_t<F>*>(f))(key, v);
        });
    }
    std::size_t arraySizeHint() const;  // for reserving; exact for arrays below 16 million elements

    // Puts the first `room` entries of an object into `out`, in order, and answers how many it has: a walk
    // over a small object in one call where `forEachMember` makes a call for each entry and another for each
    // look at its value. Throws DecodeError when the value is not an object.
    std::size_t members(ValueMember* out, std::size_t room) const;

    // 64 bits that stand for the value as parsed: the same for values alike (the same keys in the same
    // order, the same texts, flags and numbers as read), and for any two that differ the same only by a
    // chance of one in 2^64. Never 0. How the text was written (spacing, escapes) does not count.
    std::uint64_t fingerprint() const;

    // The kind as a word for error texts: "a string", "null", ...
    static const char* describe(JSON::Kind kind);

  private:
    friend struct ValueAccess;
    friend struct ValueMember;
    Value() = default;
    void eachElement(void* context, void (*visit)(void*, const Value&)) const;
    void eachMember(void* context, void (*visit)(void*, std::string_view, const Value&)) const;
    // The parser's own element handle, kept opaque so that users of the readers need not see the parser.
    alignas(8) unsigned char element_[16];
};

// One entry of an object, with its text or flag taken out when it is one. Made only by `Value::members`;
// trivial, so that room for many costs nothing until they are filled.
struct ValueMember {
    const char* keyData;
    std::size_t keySize;
    const char* textData;  // of a string
    std::size_t textSize;
    JSON::Kind kind;
    bool flag;  // of a flag
    Value value;

    std::string_view key() const { return {keyData, keySize}; }
    // The text of a string, else empty.
    std::string_view text() const {
        return kind == JSON::Kind::string ? std::string_view(textData, textSize) : "";
    }
};

// The fields of one JSON object, read by name. Copying is cheap; like Value it lives only during a read.
class Reader {
  public:
    // Throws DecodeError when `object` is not a JSON object.
    explicit Reader(const Value& object);

    template <typename T>
    T required(Key key) const;
    template <typename T>
    std::optional<T> optional(Key key) const;
    template <typename T>
    std::optional<T> tolerant(Key key) const;

    // The value under `key` as it is, or nothing when the key is missing.
    std::optional<Value> find(Key key) const { return object_.find(key); }
    const Value& value() const { return object_; }

  private:
    Value object_;
};

// An element that is kept when it reads and left empty when it does not, so that one bad element does not
// spoil its list.
template <typename T>
struct Lenient {
    std::optional<T> value;

    bool operator==(const Lenient&) const = default;
    friend std::size_t hashValue(const Lenient& lenient) { return hashOf(lenient.value); }
};

// How a value of type T is read from one JSON value; specialised below.
template <typename T>
struct ValueReader;

template <typename T>
T readValue(const Value& value) {
    return ValueReader<T>::read(value);
}

template <>
struct ValueReader<bool> {
    static bool read(const Value& value) { return value.toBool(); }
};

template <std::floating_point T>
struct ValueReader<T> {
    static T read(const Value& value) { return T(value.toDouble()); }
};

[[noreturn]] void throwOutOfRange(std::int64_t value);

template <std::integral T>
requires(!std::same_as<T, bool>) struct ValueReader<T> {
    static T read(const Value& value) {
        std::int64_t whole = value.toInteger();
        if constexpr (!std::same_as<T, std::int64_t>) {
            if (!std::in_range<T>(whole)) throwOutOfRange(whole);
        }
        return T(whole);
    }
};

template <>
struct ValueReader<std::string> {
    static std::string read(const Value& value) { return std::string(value.toStringView()); }
};

template <>
struct ValueReader<std::string_view> {
    static std::string_view read(const Value& value) { return value.toStringView(); }
};

template <>
struct ValueReader<JSON> {
    static JSON read(const Value& value) { return value.toJSON(); }
};

template <>
struct ValueReader<Value> {
    static Value read(const Value& value) { return value; }
};

template <>
struct ValueReader<Reader> {
    static Reader read(const Value& value) { return Reader(value); }
};

template <typename T>
struct ValueReader<std::optional<T>> {
    static std::optional<T> read(const Value& value) {
        if (value.isNull()) return std::nullopt;
        return ValueReader<T>::read(value);
    }
};

template <typename T>
struct ValueReader<std::vector<T>> {
    static std::vector<T> read(const Value& value) {
        std::vector<T> result;
        if (value.kind() == JSON::Kind::array) result.reserve(value.arraySizeHint());
        value.forEachElement([&](const Value& element) {
            try {
                result.push_back(ValueReader<T>::read(element));
            } catch (DecodeError& error) {
                error.insideIndex(result.size());
                throw;
            }
        });
        return result;
    }
};

template <typename T, typename Less>
struct ValueReader<std::map<std::string, T, Less>> {
    static std::map<std::string, T, Less> read(const Value& value) {
        std::map<std::string, T, Less> result;
        value.forEachMember([&](std::string_view key, const Value& element) {
            try {
                result.insert_or_assign(std::string(key), ValueReader<T>::read(element));
            } catch (DecodeError& error) {
                error.insideKey(key);
                throw;
            }
        });
        return result;
    }
};

template <typename T>
struct ValueReader<Lenient<T>> {
    static Lenient<T> read(const Value& value) {
        try {
            return {ValueReader<T>::read(value)};
        } catch (const DecodeError&) {
            return {};
        }
    }
};

template <typename T>
concept ReadsFromObject = requires(const Reader& reader) {
    { T::read(reader) } -> std::same_as<T>;
};

template <typename T>
concept ReadsFromValue = requires(const Value& value) {
    { T::read(value) } -> std::same_as<T>;
};

template <ReadsFromObject T>
struct ValueReader<T> {
    static T read(const Value& value) { return T::read(Reader(value)); }
};

template <ReadsFromValue T>
requires(!ReadsFromObject<T>) struct ValueReader<T> {
    static T read(const Value& value) { return T::read(value); }
};

[[noreturn]] void throwMissing(Key key);

template <typename T>
T Reader::required(Key key) const {
    std::optional<Value> found = object_.find(key);
    if (!found) throwMissing(key);
    try {
        if (found->isNull()) throw DecodeError("null where a value is required");
        return ValueReader<T>::read(*found);
    } catch (DecodeError& error) {
        error.insideKey(key.stringValue);
        throw;
    }
}

template <typename T>
std::optional<T> Reader::optional(Key key) const {
    std::optional<Value> found = object_.find(key);
    if (!found || found->isNull()) return std::nullopt;
    try {
        return ValueReader<T>::read(*found);
    } catch (DecodeError& error) {
        error.insideKey(key.stringValue);
        throw;
    }
}

template <typename T>
std::optional<T> Reader::tolerant(Key key) const {
    try {
        return optional<T>(key);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// Spare bytes after a message's end that let the parser read it in place; a QByteArray with at least this
// much free capacity past its end is not copied (reserve it where the bytes are received).
inline constexpr std::size_t jsonPadding = 64;

namespace detail {
// Parses `size` bytes and calls `read` with the root value. `padded` says that `jsonPadding` readable
// bytes follow the message. Throws DecodeError for text that is not JSON. `parsedFrom`, when given, holds
// the message and is emptied once it is parsed: the parsed values no longer need its bytes.
void withParsed(const char* data, std::size_t size, bool padded, void* context,
                void (*read)(void*, const Value&), QByteArray* parsedFrom = nullptr);
bool hasPadding(const QByteArray& bytes);
// Replaces every escape of half a UTF-16 surrogate pair (`\ud83d` without its second half, or a second half
// alone) with the escape of U+FFFD, in place; answers whether it replaced any.
bool replaceLoneSurrogates(std::string& text);
}  // namespace detail

// Parses one JSON message and reads its root as T. Throws DecodeError.
template <typename T>
T decode(const char* data, std::size_t size, bool padded, QByteArray* parsedFrom = nullptr) {
    std::optional<T> result;
    auto read = [&](const Value& root) { result.emplace(ValueReader<T>::read(root)); };
    detail::withParsed(
        data, size, padded, &read,
        [](void* f, const Value& root) { (*static_cast<decltype(read)*>(f))(root); }, parsedFrom);
    return std::move(*result);
}

template <typename T>
T decode(std::string_view bytes) {
    return decode<T>(bytes.data(), bytes.size(), false);
}

template <typename T>
T decode(const char* text) {
    return decode<T>(std::string_view(text));
}

template <typename T>
T decode(const std::string& bytes) {
    return decode<T>(bytes.data(), bytes.size(), bytes.capacity() - bytes.size() >= jsonPadding);
}

template <typename T>
T decode(const QByteArray& bytes) {
    return decode<T>(bytes.constData(), std::size_t(bytes.size()), detail::hasPadding(bytes));
}

// Like `decode`, but takes the message and lets it go as soon as it is parsed, before the typed values are
// made: for a large reply the message, the parsed form and the typed values are then never all in memory
// at once. The bytes are freed only when `bytes` held the last reference to them.
template <typename T>
T decodeOwned(QByteArray bytes) {
    const char* data = bytes.constData();
    const std::size_t size = std::size_t(bytes.size());
    return decode<T>(data, size, detail::hasPadding(bytes), &bytes);
}

}  // namespace island
