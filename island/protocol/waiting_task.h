#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "island/protocol/fields.h"
#include "island/protocol/pull_request_types.h"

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

    static constexpr auto fields() {
        using W = WaitingTask;
        return std::tuple{field("id", &W::id),
                          field("title", &W::title),
                          field("projectPath", &W::projectPath),
                          field("modified", &W::modified),
                          field("need", &W::need),
                          field("ready", &W::ready),
                          field("pr", &W::pr)};
    }
    friend bool operator==(const WaitingTask& a, const WaitingTask& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const WaitingTask& t) { return fieldsHash(t); }
    static WaitingTask read(const Reader& r) { return readFields<WaitingTask>(r); }
};

}  // namespace island
