#include "island/protocol/reader.h"

#include <simdjson.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cmath>
#include <limits>

#include "island/protocol/pooled_text.h"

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
            return JSON(element.get_int64().value_unsafe());
        case element_type::UINT64:
            return JSON(double(element.get_uint64().value_unsafe()));
        case element_type::DOUBLE:
            return JSON(element.get_double().value_unsafe());
        case element_type::STRING:
            return JSON(PooledText::pooled(element.get_string().value_unsafe()));
        case element_type::ARRAY: {
            auto array = element.get_array().value_unsafe();
            JSON::Array result;
            result.reserve(array.size());
            for (auto item : array) result.push_back(toJSON(item));
            return JSON(std::move(result));
        }
        case element_type::OBJECT: {
            // A repeated key keeps its first value, as lookups by key do.
            simdjson::dom::object object = element.get_object().value_unsafe();
            std::vector<JSON::Object::value_type> entries;
            entries.reserve(object.size());
            for (auto field : object) entries.emplace_back(std::string(field.key), toJSON(field.value));
            return JSON(JSON::Object(std::move(entries)));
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

std::size_t Value::members(ValueMember* out, std::size_t room) const {
    auto element = ValueAccess::element(*this);
    if (element.type() != element_type::OBJECT) throwWrongKind("an object", kind());
    std::size_t count = 0;
    simdjson::dom::object object = element.get_object().value_unsafe();
    for (auto field : object) {
        if (count < room) {
            ValueMember& member = out[count];
            member.keyData = field.key.data();
            member.keySize = field.key.size();
            member.kind = kindOf(field.value.type());
            if (member.kind == JSON::Kind::string) {
                const std::string_view text = field.value.get_string().value_unsafe();
                member.textData = text.data();
                member.textSize = text.size();
            }
            member.flag = member.kind == JSON::Kind::boolean && field.value.get_bool().value_unsafe();
            member.value = ValueAccess::make(field.value);
        }
        ++count;
    }
    return count;
}

std::uint64_t Value::fingerprint() const {
    // The parsed value lies in two runs: its words on the parser's tape and its texts (keys included), one
    // after another in the string buffer, each after its length. The words name places on the tape and in
    // the buffer, which differ from one parse to the next, so those are left out: the run of texts and the
    // order of the words stand for them. A number's value is the word after its kind, taken whole.
    simdjson::internal::tape_ref at;
    static_assert(sizeof at == sizeof(simdjson::dom::element));
    std::memcpy(static_cast<void*>(&at), element_, sizeof at);
    const uint64_t* tape = at.doc->tape.get();
    const uint8_t* strings = at.doc->string_buf.get();
    const std::size_t end = at.after_element();
    constexpr uint64_t kindOnly = ~simdjson::internal::JSON_VALUE_MASK;
    constexpr std::size_t room = 128;
    uint64_t words[room];
    std::size_t held = 0;
    // Seeded hashes of more than 240 bytes make their key afresh for each call: these are left unseeded, and
    // put together by one more hash of the two.
    auto combine = [](uint64_t first, uint64_t second) {
        const uint64_t both[2] = {first, second};
        return XXH3_64bits(both, sizeof both);
    };
    uint64_t shape = 0;
    std::size_t firstText = 0;
    std::size_t lastText = 0;
    bool texts = false;
    bool number = false;  // the word is a number's value
    for (std::size_t index = at.json_index; index < end; ++index) {
        const uint64_t word = tape[index];
        uint64_t kept = word;
        if (number) {
            number = false;
        } else {
            switch (char(word >> 56)) {
                case '"':
                    lastText = std::size_t(word & simdjson::internal::JSON_VALUE_MASK);
                    if (!texts) firstText = lastText;
                    texts = true;
                    kept = word & kindOnly;
                    break;
                case '{':
                case '[':
                case '}':
                case ']':
                    kept = word & kindOnly;
                    break;
                case 'l':
                case 'u':
                case 'd':
                    number = true;
                    break;
                default:
                    break;
            }
        }
        words[held++] = kept;
        if (held == room) {
            shape = combine(shape, XXH3_64bits(words, sizeof words));
            held = 0;
        }
    }
    shape = combine(shape, XXH3_64bits(words, held * sizeof(uint64_t)));
    uint64_t print = shape;
    if (texts) {
        uint32_t lastSize;
        std::memcpy(&lastSize, strings + lastText, sizeof lastSize);
        // Each text with its length before it and a zero after it.
        const std::size_t textsEnd = lastText + sizeof lastSize + lastSize + 1;
        print = combine(shape, XXH3_64bits(strings + firstText, textsEnd - firstText));
    }
    return print == 0 ? 1 : print;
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

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The UTF-16 unit of the escape `\uXXXX` that starts at `at`, or -1.
int escapedUnit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

}  // namespace

bool replaceLoneSurrogates(std::string& text) {
    // A writer that cuts a string inside an emoji leaves half a surrogate pair, which JSON parsers refuse;
    // each such escape becomes U+FFFD, written in the same six bytes. Backslashes only occur inside strings,
    // so the escapes can be found without tracking where strings start.
    constexpr std::string_view replacement = "\\ufffd";
    bool replaced = false;
    std::size_t at = text.find('\\');
    while (at != std::string::npos && at + 1 < text.size()) {
        const int unit = escapedUnit(text, at);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = escapedUnit(text, at + 6);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                at = text.find('\\', at + 12);
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            text.replace(at, replacement.size(), replacement);
            replaced = true;
        }
        at = text.find('\\', at + (unit >= 0 ? 6 : 2));
    }
    return replaced;
}

namespace {

// Each thread keeps one parser and its buffers, so a large reply costs no fresh pages once the thread has
// read one as large: on these machines the page faults of a new 64 MiB parser cost more than the parse.
// The buffers go when the thread does: the pool ends a worker that has been idle for 30 s. Only a few
// threads keep buffers for a large message at once (each is about the size of the message); past that a
// thread lets them go after its read, and so does the application's main thread, which never idles out.
// While any thread keeps such buffers, the memory of a large message's texts is kept alike once they are let
// go (`keepSpareBlocks`), for the same reason.
class ThreadParser {
  public:
    static constexpr std::size_t keptFreelyUpTo = 1 << 20;
    static constexpr int largeKeptAtOnce = 2;

    ~ThreadParser() {
        if (!holdsLarge_) return;
        largeHeld().fetch_sub(1);
        keepSpareBlocks(false);
    }

    simdjson::dom::parser& parser() { return parser_; }

    // After a read: a large capacity stays only on a worker thread, and only while few others keep one.
    void afterRead() {
        if (parser_.capacity() <= keptFreelyUpTo || holdsLarge_) return;
        if (!onMainThread()) {
            if (largeHeld().fetch_add(1) < largeKeptAtOnce) {
                holdsLarge_ = true;
                keepSpareBlocks(true);  // a large message's texts are kept alike
                return;
            }
            largeHeld().fetch_sub(1);
        }
        parser_ = simdjson::dom::parser();
    }

  private:
    static std::atomic<int>& largeHeld() {
        static std::atomic<int> count{0};
        return count;
    }
    static bool onMainThread() {
        const QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }
    simdjson::dom::parser parser_;
    bool holdsLarge_ = false;
};

}  // namespace

void withParsed(const char* data, std::size_t size, bool padded, void* context,
                void (*read)(void*, const Value&), QByteArray* parsedFrom) {
    // A read that decodes again from inside (a payload held as text) gets a parser of its own, since the
    // thread's parser still holds the outer message.
    thread_local ThreadParser shared;
    thread_local bool sharedBusy = false;

    std::optional<simdjson::dom::parser> own;
    simdjson::dom::parser* parser = sharedBusy ? &own.emplace() : &shared.parser();

    std::string repaired;
    auto root = parser->parse(data, size, !padded);
    if (root.error() == simdjson::STRING_ERROR) {
        repaired.reserve(size + jsonPadding);
        repaired.assign(data, size);
        if (replaceLoneSurrogates(repaired)) root = parser->parse(repaired.data(), repaired.size(), false);
    }
    struct Busy {
        bool& flag;
        bool was;
        ThreadParser* owner;
        ~Busy() {
            flag = was;
            if (owner) owner->afterRead();
        }
    } busy{sharedBusy, sharedBusy, parser == &shared.parser() ? &shared : nullptr};
    if (root.error()) {
        throw DecodeError(std::string("not valid JSON (") + simdjson::error_message(root.error()) + ")");
    }
    // The parsed document holds its own copy of every string and number, so the text may go.
    if (parsedFrom) *parsedFrom = QByteArray();
    repaired = std::string();
    if (busy.owner) sharedBusy = true;
    TextPool texts(size);
    read(context, ValueAccess::make(root.value_unsafe()));
}

}  // namespace detail

}  // namespace island
