#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "island/protocol/fields.h"
#include "island/protocol/json.h"
#include "island/protocol/reader.h"
#include "island/protocol/vorn_error.h"
#include "island/protocol/writer.h"

namespace island {

// The frames of a server link. Each WebSocket message is one JSON object: the island sends the handshake
// (built by the Connection) and requests (`Call`); the server answers with a welcome or a refusal, replies
// and unprompted events. Every inbound frame is first read as a `Head` to learn which of these it is.

// A request: `encode(call)` gives {"id":7,"cmd":"send_msg","args":{...}}; args is written as {} when empty.
struct Call {
    std::int64_t id = 0;
    std::string cmd;
    JSON::Object args;

    void write(Writer& w) const {
        w.field("id", id);
        w.field("cmd", cmd);
        w.field("args", args);
    }
};

// The keys that say what an inbound frame is. A null counts as absent. A frame with an "id" is a reply
// (even when it also names an event); with "event" and no "id" it is an event.
struct Head {
    std::optional<std::int64_t> id;
    std::optional<std::string> event;
    std::optional<JSON> err;

    static Head read(const Reader& r) {
        return {
            .id = r.optional<std::int64_t>("id"),
            .event = r.optional<std::string>("event"),
            .err = r.optional<JSON>("err"),
        };
    }
};

namespace detail {
// Reads a key that must be present, handing a null to T's own reading (so JSON gets null and an optional
// gets nothing, while other types refuse it).
template <typename T>
T readPresent(const Reader& r, Key key) {
    std::optional<Value> found = r.find(key);
    if (!found) throwMissing(key);
    try {
        return readValue<T>(*found);
    } catch (DecodeError& error) {
        error.insideKey(key.stringValue);
        throw;
    }
}
}  // namespace detail

// A reply's result. A non-null "err" throws VornError with the server's message and nothing else is read;
// otherwise "ok" must be present and read as T (std::optional<U> for a result that may be null).
template <typename T>
struct Reply {
    T ok;

    static Reply read(const Reader& r) {
        if (std::optional<Value> err = r.find("err"); err && !err->isNull()) {
            throw VornError(err->toJSON().message());
        }
        return {detail::readPresent<T>(r, "ok")};
    }
};

// An event's data, under "payload", which must be present.
template <typename T>
struct EventFrame {
    T payload;

    static EventFrame read(const Reader& r) { return {detail::readPresent<T>(r, "payload")}; }
};

// The server's answer to the handshake, from the top-level keys of its first frame. Every field is kept
// as sent; only `identity` is used, to recognise a machine reached through another server.
struct Welcome {
    std::optional<bool> dictation;
    std::optional<std::string> version;
    std::optional<std::string> release;
    std::optional<bool> dev;
    std::optional<std::string> identity;

    static constexpr auto fields() {
        using W = Welcome;
        return std::tuple{field("dictation", &W::dictation), field("version", &W::version),
                          field("release", &W::release), field("dev", &W::dev),
                          field("identity", &W::identity)};
    }
    friend bool operator==(const Welcome& a, const Welcome& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const Welcome& w) { return fieldsHash(w); }
    static Welcome read(const Reader& r) { return readFields<Welcome>(r); }
};

}  // namespace island
