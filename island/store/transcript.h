#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "island/protocol/agent_event.h"

namespace island {

// The events of one open session, oldest first, each held once. The store keeps one per open session and
// extends it with live events, fresh reads and older pages.
struct Transcript {
    std::vector<AgentEvent> events;
    std::unordered_set<std::string> ids;  // exactly the ids of `events`
    // The server's cursor for the next older page; absent when the transcript starts at the beginning.
    std::optional<std::int64_t> olderBefore;

    // Adds a live event at the end, unless an event with its id is already held.
    void append(const AgentEvent& event);
    void append(AgentEvent&& event);

    // The page operations take the page by value: a page the caller hands over with std::move gives up its
    // events, so a page of tens of megabytes is not copied text by text on the main thread.

    // A transcript of one page: its events in order, a repeated id kept once, and the page's cursor.
    static Transcript fromPage(Snapshot page);

    // Puts an older page in front: the page's events that are not held yet, in the page's order, and the
    // page's cursor (absent when the server says there is nothing older).
    void prepend(Snapshot page);

    // The transcript after a fresh read of the newest page `page`, which was asked for while the
    // transcript held the ids `before`. Earlier pages read before stay when the page joins them; events
    // that arrived live during the read and that the page lacks stay after it; a held copy of an event
    // wins over the page's. On an rvalue the held events are moved into the result, and this transcript
    // is left to be replaced by it.
    Transcript merged(Snapshot page, const std::unordered_set<std::string>& before) const&;
    Transcript merged(Snapshot page, const std::unordered_set<std::string>& before) &&;
};

}  // namespace island
