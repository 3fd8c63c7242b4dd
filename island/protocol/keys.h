#pragma once

#include <QUuid>
#include <functional>
#include <string>

#include "island/protocol/hashing.h"
#include "island/protocol/reader.h"
#include "island/protocol/uuid.h"
#include "island/protocol/writer.h"

namespace island {

// Names one session on one server everywhere in the island; two servers may use the same session id.
// It has no JSON form.
struct SessionKey {
    QUuid server;
    std::string id;

    bool operator==(const SessionKey&) const = default;
    friend std::size_t hashValue(const SessionKey& k) { return hashOf(qHash(k.server), k.id); }
};

// Names one project folder on one server.
struct ProjectKey {
    QUuid server;
    std::string path;

    bool operator==(const ProjectKey&) const = default;
    friend std::size_t hashValue(const ProjectKey& k) { return hashOf(qHash(k.server), k.path); }
    static ProjectKey read(const Reader& r);
    void write(Writer& w) const;
};

}  // namespace island

template <>
struct std::hash<island::SessionKey> {
    std::size_t operator()(const island::SessionKey& value) const noexcept { return hashValue(value); }
};
template <>
struct std::hash<island::ProjectKey> {
    std::size_t operator()(const island::ProjectKey& value) const noexcept { return hashValue(value); }
};
