/*
 * Turns the decoded objects for projects, models, harness availability and clone progress into
 * plain values, and writes a project back. The choice of `required` or `optional` for a key
 * decides what is refused: a missing required key fails the whole decode, a missing optional one
 * leaves its member empty.
 */
#include "island/protocol/pick_types.h"

namespace island {

Project Project::read(const Reader& r) {
    return {
        .path = r.required<std::string>("path"),
        .name = r.required<std::string>("name"),
        .lastSelected = r.required<std::string>("lastSelected"),
        .remote = r.optional<std::string>("remote"),
        .space = r.optional<std::string>("space"),
    };
}

void Project::write(Writer& w) const {
    w.field("path", path);
    w.field("name", name);
    w.field("lastSelected", lastSelected);
    // An empty optional writes no key at all, so a project without a remote encodes without
    // "remote", not with null.
    w.field("remote", remote);
    w.field("space", space);
}

Model Model::read(const Reader& r) {
    return {
        .id = r.required<std::string>("id"),
        .label = r.required<std::string>("label"),
        .efforts = r.required<std::vector<std::string>>("efforts"),
        .defaultEffort = r.optional<std::string>("defaultEffort"),
        .supportsFast = r.required<bool>("supportsFast"),
        .secondary = r.optional<bool>("secondary"),
    };
}

AgentAvailability AgentAvailability::read(const Reader& r) {
    return {
        .harness = r.required<std::string>("harness"),
        .available = r.required<bool>("available"),
        .label = r.required<std::string>("label"),
        .reason = r.required<std::string>("reason"),
    };
}

CloneProgress CloneProgress::read(const Reader& r) {
    return {
        .slug = r.required<std::string>("slug"),
        .line = r.required<std::string>("line"),
    };
}

}  // namespace island
