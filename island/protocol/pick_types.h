#pragma once

#include <optional>
#include <string>
#include <vector>

#include "island/protocol/hashing.h"
#include "island/protocol/reader.h"
#include "island/protocol/writer.h"

namespace island {

// A project folder on one server.
struct Project {
    std::string path;
    std::string name;
    std::string lastSelected;  // compared as text: the greatest is the last used
    std::optional<std::string> remote;
    std::optional<std::string> space;

    bool operator==(const Project&) const = default;
    friend std::size_t hashValue(const Project& p) {
        return hashOf(p.path, p.name, p.lastSelected, p.remote, p.space);
    }
    static Project read(const Reader& r);
    void write(Writer& w) const;
};

// One model that a harness offers on a server.
struct Model {
    std::string id;
    std::string label;
    std::vector<std::string> efforts;  // in the server's order
    std::optional<std::string> defaultEffort;
    bool supportsFast = false;
    std::optional<bool> secondary;

    bool operator==(const Model&) const = default;
    friend std::size_t hashValue(const Model& m) {
        return hashOf(m.id, m.label, m.efforts, m.defaultEffort, m.supportsFast, m.secondary);
    }
    static Model read(const Reader& r);
};

// One harness on one server.
struct AgentAvailability {
    std::string harness;
    bool available = false;
    std::string label;
    std::string reason;  // why it is unavailable

    bool operator==(const AgentAvailability&) const = default;
    friend std::size_t hashValue(const AgentAvailability& a) {
        return hashOf(a.harness, a.available, a.label, a.reason);
    }
    static AgentAvailability read(const Reader& r);
};

// Payload of `clone_progress`: the latest line of one clone.
struct CloneProgress {
    std::string slug;
    std::string line;

    bool operator==(const CloneProgress&) const = default;
    friend std::size_t hashValue(const CloneProgress& c) { return hashOf(c.slug, c.line); }
    static CloneProgress read(const Reader& r);
};

// The agent chosen for a session before its first message is sent; never on the wire.
struct AgentPick {
    std::string harness;
    std::string model;

    bool operator==(const AgentPick&) const = default;
    friend std::size_t hashValue(const AgentPick& a) { return hashOf(a.harness, a.model); }
};

}  // namespace island
