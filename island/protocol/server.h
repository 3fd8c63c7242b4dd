#pragma once

#include <QUuid>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "island/protocol/hashing.h"
#include "island/protocol/reader.h"
#include "island/protocol/uuid.h"
#include "island/protocol/writer.h"

namespace island {

// How a machine shared by another server is reached: through `parent`, naming the machine as that server
// lists it.
struct Via {
    QUuid parent;
    std::string machine;

    bool operator==(const Via&) const = default;
    friend std::size_t hashValue(const Via& v) { return hashOf(qHash(v.parent), v.machine); }
    static Via read(const Reader& r);
    void write(Writer& w) const;
};

// One server the island knows: the local one, one the desktop app links to, or a machine reached through
// another server (`via` set).
struct Server {
    QUuid id;
    std::string name;
    std::string
        url;  // ws:// or wss://; empty for the local server, whose address is read before each connect
    bool on = true;
    std::optional<Via> via;

    bool operator==(const Server&) const = default;
    friend std::size_t hashValue(const Server& s) { return hashOf(qHash(s.id), s.name, s.url, s.on, s.via); }
    // "on" defaults to true. "via" is never read: a server read back is one the island reaches directly.
    static Server read(const Reader& r);
    void write(Writer& w) const;
};

// The id of the machine `machine` reached through `parent`: the same on every run, and equal to what the
// servers derive.
QUuid relayedId(const QUuid& parent, std::string_view machine);

// The bytes that precede a token in `serverId`'s digest, with the terminating zero: 12 in all. The servers
// derive a machine's announced identity from the same bytes, so this must match theirs.
inline constexpr char serverIdPrefix[] = "vorn-server";
static_assert(sizeof serverIdPrefix == 12);

// A server's machine identity derived from its token: 16 lower-case hexadecimal characters, comparable
// with the identity that a machine reached through another server announces.
std::string serverId(std::string_view token);

// Whether two paths name the same folder, ignoring slashes at either end.
bool samePath(std::string_view a, std::string_view b);

}  // namespace island

template <>
struct std::hash<island::Via> {
    std::size_t operator()(const island::Via& value) const noexcept { return hashValue(value); }
};
template <>
struct std::hash<island::Server> {
    std::size_t operator()(const island::Server& value) const noexcept { return hashValue(value); }
};
