/*
 * Reads a project key from its wire object, requiring both members, and writes it under the same
 * names.
 */
#include "island/protocol/keys.h"

namespace island {

ProjectKey ProjectKey::read(const Reader& r) {
    return {
        .server = r.required<QUuid>("server"),
        .path = r.required<std::string>("path"),
    };
}

void ProjectKey::write(Writer& w) const {
    w.field("server", server);
    w.field("path", path);
}

}  // namespace island
