#pragma once

#include <QUuid>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "island/protocol/fields.h"
#include "island/protocol/uuid.h"

namespace island {

// How a machine shared by another server is reached: through `parent`, naming the machine as that server
// lists it.
struct Via {
    QUuid parent;
    std::string machine;

    static constexpr auto fields() {
        return std::tuple{field("parent", &Via::parent), field("machine", &Via::machine)};
    }
    friend bool operator==(const Via& a, const Via& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const Via& v) { return fieldsHash(v); }
    static Via read(const Reader& r) { return readFields<Via>(r); }
    void write(Writer& w) const { writeFields(w, *this); }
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

    static constexpr auto fields() {
        return std::tuple{field("id", &Server::id), field("name", &Server::name), field("url", &Server::url),
                          field("on", &Server::on), field("via", &Server::via)};
    }
    friend bool operator==(const Server& a, const Server& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const Server& s) { return fieldsHash(s); }
    // Read by its own rules: "on" defaults to true, and "via", though written, is never read, since a server
    // read back is one the island reaches directly.
    static Server read(const Reader& r);
    void write(Writer& w) const { writeFields(w, *this); }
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
