#pragma once

#include <QUuid>
#include <functional>
#include <string>
#include <tuple>

#include "island/protocol/fields.h"
#include "island/protocol/uuid.h"

namespace island {

// Names one session on one server everywhere in the island; two servers may use the same session id.
// It has no JSON form.
struct SessionKey {
    QUuid server;
    std::string id;

    bool operator==(const SessionKey&) const = default;
    friend std::size_t hashValue(const SessionKey& k) { return hashOf(k.server, k.id); }
};

// Names one project folder on one server.
struct ProjectKey {
    QUuid server;
    std::string path;

    static constexpr auto fields() {
        return std::tuple{field("server", &ProjectKey::server), field("path", &ProjectKey::path)};
    }
    friend bool operator==(const ProjectKey& a, const ProjectKey& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const ProjectKey& k) { return fieldsHash(k); }
    static ProjectKey read(const Reader& r) { return readFields<ProjectKey>(r); }
    void write(Writer& w) const { writeFields(w, *this); }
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
