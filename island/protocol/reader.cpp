#include "island/protocol/reader.h"

#include <simdjson.h>

#include <cmath>
#include <limits>

namespace island {

static_assert(jsonPadding == simdjson::SIMDJSON_PADDING);
static_assert(sizeof(simdjson::dom::element) <= 16 && alignof(simdjson::dom::element) <= 8);
static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);

struct ValueAccess {
    static simdjson::dom::element element(const Value& value) {
        simdjson::dom::element element;
        std::memcpy(static_cast<void*>(&element), value.element_, sizeof element);
        return element;
    }
    static Value make(simdjson::dom::element element) {
        Value value;
        std::memcpy(value.element_, static_cast<const void*>(&element), sizeof element);
        return value;
    }
};

namespace {

using simdjson::dom::element_type;

JSON::Kind kindOf(element_type type) {
    switch (type) {
        case element_type::NULL_VALUE:
            return JSON::Kind::null;
        case element_type::BOOL:
            return JSON::Kind::boolean;
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE:
            return JSON::Kind::number;
        case element_type::STRING:
            return JSON::Kind::string;
        case element_type::ARRAY:
            return JSON::Kind::array;
        case element_type::OBJECT:
            return JSON::Kind::object;
    }
    return JSON::Kind::null;
}

[[noreturn]] void throwWrongKind(const char* expected, JSON::Kind found) {
    throw DecodeError(std::string("expected ") + expected + ", found " + Value::describe(found));
}

JSON toJSON(simdjson::dom::element element) {
    switch (element.type()) {
        case element_type::NULL_VALUE:
            return JSON();
        case element_type::BOOL:
            return JSON(element.get_bool().value_unsafe());
        case element_type::INT64:
            return JSON(double(element.get_int64().value_unsafe()));
        case element_type::UINT64:
            return JSON(double(element.get_uint64().value_unsafe()));
        case element_type::DOUBLE:
            return JSON(element.get_double().value_unsafe());
        case element_type::STRING:
            return JSON(element.get_string().value_unsafe());
        case element_type::ARRAY: {
            auto array = element.get_array().value_unsafe();
            JSON::Array result;
            result.reserve(array.size());
            for (auto item : array) result.push_back(toJSON(item));
            return JSON(std::move(result));
        }
        case element_type::OBJECT: {
            JSON::Object result;
            // A repeated key keeps its first value, as lookups by key do.
            simdjson::dom::object object = element.get_object().value_unsafe();
            for (auto field : object) {
                result.try_emplace(std::string(field.key), toJSON(field.value));
            }
            return JSON(std::move(result));
        }
    }
    return JSON();
}

}  // namespace

DecodeError::DecodeError(std::string problem) : problem_(std::move(problem)) {
    update();
}

void DecodeError::insideKey(std::string_view key) {
    std::string step(key);
    if (!path_.empty() && path_.front() != '[') step += '.';
    path_.insert(0, step);
    update();
}

void DecodeError::insideIndex(std::size_t index) {
    std::string step = '[' + std::to_string(index);
    step += ']';
    if (!path_.empty() && path_.front() != '[') step += '.';
    path_.insert(0, step);
    update();
}

void DecodeError::update() {
    text_ = path_.empty() ? "Unreadable data: " + problem_ : "Unreadable data at " + path_ + ": " + problem_;
}

void throwMissing(Key key) {
    DecodeError error("missing");
    error.insideKey(key.stringValue);
    throw error;
}

void throwOutOfRange(std::int64_t value) {
    throw DecodeError("the number " + std::to_string(value) + " is out of range");
}

const char* Value::describe(JSON::Kind kind) {
    switch (kind) {
        case JSON::Kind::null:
            return "null";
        case JSON::Kind::boolean:
            return "a flag";
        case JSON::Kind::number:
            return "a number";
        case JSON::Kind::string:
            return "a string";
        case JSON::Kind::array:
            return "a list";
        case JSON::Kind::object:
            return "an object";
    }
    return "a value";
}

JSON::Kind Value::kind() const {
    return kindOf(ValueAccess::element(*this).type());
}

bool Value::toBool() const {
    auto element = ValueAccess::element(*this);
    if (element.type() != element_type::BOOL) throwWrongKind("a flag", kind());
    return element.get_bool().value_unsafe();
}

double Value::toDouble() const {
    auto element = ValueAccess::element(*this);
    switch (element.type()) {
        case element_type::INT64:
            return double(element.get_int64().value_unsafe());
        case element_type::UINT64:
            return double(element.get_uint64().value_unsafe());
        case element_type::DOUBLE:
            return element.get_double().value_unsafe();
        default:
            throwWrongKind("a number", kind());
    }
}

std::int64_t Value::toInteger() const {
    auto element = ValueAccess::element(*this);
    switch (element.type()) {
        case element_type::INT64:
            return element.get_int64().value_unsafe();
        case element_type::UINT64:
            throw DecodeError("the number is out of range");
        case element_type::DOUBLE: {
            // 5.0 and 1e3 are whole numbers too.
            double number = element.get_double().value_unsafe();
            constexpr double limit = 9223372036854775808.0;  // 2^63
            if (std::trunc(number) != number) throw DecodeError("expected a whole number");
            if (number < -limit || number >= limit) throw DecodeError("the number is out of range");
            return std::int64_t(number);
        }
        default:
            throwWrongKind("a whole number", kind());
    }
}

std::string_view Value::toStringView() const {
    auto element = ValueAccess::element(*this);
    if (element.type() != element_type::STRING) throwWrongKind("a string", kind());
    return element.get_string().value_unsafe();
}

JSON Value::toJSON() const {
    return island::toJSON(ValueAccess::element(*this));
}

std::optional<Value> Value::find(Key key) const {
    auto element = ValueAccess::element(*this);
    if (element.type() != element_type::OBJECT) throwWrongKind("an object", kind());
    auto found = element.get_object().value_unsafe().at_key(key.stringValue);
    if (found.error()) return std::nullopt;
    return ValueAccess::make(found.value_unsafe());
}

std::size_t Value::arraySizeHint() const {
    auto element = ValueAccess::element(*this);
    if (element.type() != element_type::ARRAY) return 0;
    return element.get_array().value_unsafe().size();
}

void Value::eachElement(void* context, void (*visit)(void*, const Value&)) const {
    auto element = ValueAccess::element(*this);
    if (element.type() != element_type::ARRAY) throwWrongKind("a list", kind());
    simdjson::dom::array array = element.get_array().value_unsafe();
    for (auto item : array) visit(context, ValueAccess::make(item));
}

void Value::eachMember(void* context, void (*visit)(void*, std::string_view, const Value&)) const {
    auto element = ValueAccess::element(*this);
    if (element.type() != element_type::OBJECT) throwWrongKind("an object", kind());
    simdjson::dom::object object = element.get_object().value_unsafe();
    for (auto field : object) visit(context, field.key, ValueAccess::make(field.value));
}

Reader::Reader(const Value& object) : object_(object) {
    if (object.kind() != JSON::Kind::object) throwWrongKind("an object", object.kind());
}

namespace detail {

bool hasPadding(const QByteArray& bytes) {
    // Free space past the end lies inside the same allocation, so the parser may read it; the byte right
    // after the end holds the terminating zero.
    return !bytes.isNull() &&
           std::size_t(const_cast<QByteArray&>(bytes).data_ptr().freeSpaceAtEnd()) > jsonPadding;
}

void withParsed(const char* data, std::size_t size, bool padded, void* context,
                void (*read)(void*, const Value&)) {
    // Small messages (every frame header, most replies) reuse this thread's parser and its buffers; a large
    // one gets a parser of its own, so a thread-pool thread does not keep a transcript's worth of buffers
    // for good. A read that decodes again from inside also gets its own.
    constexpr std::size_t reusedUpTo = 1 << 20;
    thread_local simdjson::dom::parser shared;
    thread_local bool sharedBusy = false;

    std::optional<simdjson::dom::parser> own;
    simdjson::dom::parser* parser = &shared;
    if (size > reusedUpTo || sharedBusy) parser = &own.emplace();

    auto root = parser->parse(data, size, !padded);
    if (root.error()) {
        throw DecodeError(std::string("not valid JSON (") + simdjson::error_message(root.error()) + ")");
    }
    struct Busy {
        bool& flag;
        bool was;
        ~Busy() { flag = was; }
    } busy{sharedBusy, sharedBusy};
    if (parser == &shared) sharedBusy = true;
    read(context, ValueAccess::make(root.value_unsafe()));
}

}  // namespace detail

}  // namespace island
