#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "island/protocol/fields.h"

namespace island {

// A project folder on one server.
struct Project {
    std::string path;
    std::string name;
    std::string
        lastSelected;  // when it was last used, as the server writes it; compared as the instant it names
    std::optional<std::string> remote;
    std::optional<std::string> space;

    static constexpr auto fields() {
        using P = Project;
        return std::tuple{field("path", &P::path), field("name", &P::name),
                          field("lastSelected", &P::lastSelected), field("remote", &P::remote),
                          field("space", &P::space)};
    }
    friend bool operator==(const Project& a, const Project& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const Project& p) { return fieldsHash(p); }
    static Project read(const Reader& r) { return readFields<Project>(r); }
    void write(Writer& w) const { writeFields(w, *this); }
};

// One model that a harness offers on a server.
struct Model {
    std::string id;
    std::string label;
    std::vector<std::string> efforts;  // in the server's order
    std::optional<std::string> defaultEffort;
    bool supportsFast = false;
    std::optional<bool> secondary;

    static constexpr auto fields() {
        using M = Model;
        return std::tuple{field("id", &M::id),
                          field("label", &M::label),
                          field("efforts", &M::efforts),
                          field("defaultEffort", &M::defaultEffort),
                          field("supportsFast", &M::supportsFast),
                          field("secondary", &M::secondary)};
    }
    friend bool operator==(const Model& a, const Model& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const Model& m) { return fieldsHash(m); }
    static Model read(const Reader& r) { return readFields<Model>(r); }
};

// One harness on one server.
struct AgentAvailability {
    std::string harness;
    bool available = false;
    std::string label;
    std::string reason;  // why it is unavailable

    static constexpr auto fields() {
        using A = AgentAvailability;
        return std::tuple{field("harness", &A::harness), field("available", &A::available),
                          field("label", &A::label), field("reason", &A::reason)};
    }
    friend bool operator==(const AgentAvailability& a, const AgentAvailability& b) {
        return fieldsEqual(a, b);
    }
    friend std::size_t hashValue(const AgentAvailability& a) { return fieldsHash(a); }
    static AgentAvailability read(const Reader& r) { return readFields<AgentAvailability>(r); }
};

// Payload of `clone_progress`: the latest line of one clone.
struct CloneProgress {
    std::string slug;
    std::string line;

    static constexpr auto fields() {
        return std::tuple{field("slug", &CloneProgress::slug), field("line", &CloneProgress::line)};
    }
    friend bool operator==(const CloneProgress& a, const CloneProgress& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const CloneProgress& c) { return fieldsHash(c); }
    static CloneProgress read(const Reader& r) { return readFields<CloneProgress>(r); }
};

// The agent chosen for a session before its first message is sent; never on the wire.
struct AgentPick {
    std::string harness;
    std::string model;

    bool operator==(const AgentPick&) const = default;
    friend std::size_t hashValue(const AgentPick& a) { return hashOf(a.harness, a.model); }
};

}  // namespace island
