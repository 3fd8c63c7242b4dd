#pragma once

#include <optional>
#include <string>

#include "island/protocol/hashing.h"
#include "island/protocol/pull_request_types.h"
#include "island/protocol/reader.h"

namespace island {

// A task that waits on the user after another session finished, usually a pull request ready to merge.
// The desktop app writes them; the island only reads them.
struct WaitingTask {
    std::string id;  // the task's own session
    std::string title;
    std::string projectPath;  // "vorn://<machine id>/<path>" for a folder on another machine
    std::string modified;     // kept as the text it came as; the card parses it for an age
    std::optional<std::string> need;
    bool ready = false;
    std::optional<PrMark> pr;

    bool operator==(const WaitingTask&) const = default;
    friend std::size_t hashValue(const WaitingTask& t) {
        return hashOf(t.id, t.title, t.projectPath, t.modified, t.need, t.ready, t.pr);
    }
    static WaitingTask read(const Reader& r);
};

}  // namespace island
