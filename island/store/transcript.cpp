#include "island/store/transcript.h"

#include <algorithm>
#include <unordered_map>

namespace island {

void Transcript::append(const AgentEvent& event) {
    if (!ids.insert(event.id).second) return;
    events.push_back(event);
}

Transcript Transcript::fromPage(const Snapshot& page) {
    Transcript result;
    for (const auto& event : page.events) result.append(event);
    result.olderBefore = page.olderBefore;
    return result;
}

void Transcript::prepend(const Snapshot& page) {
    std::vector<AgentEvent> front;
    for (const auto& event : page.events) {
        if (ids.insert(event.id).second) front.push_back(event);
    }
    events.insert(events.begin(), std::make_move_iterator(front.begin()),
                  std::make_move_iterator(front.end()));
    olderBefore = page.olderBefore;
}

Transcript Transcript::merged(const Snapshot& page, const std::unordered_set<std::string>& before) const {
    std::unordered_set<std::string> inPage;
    for (const auto& event : page.events) inPage.insert(event.id);

    std::unordered_map<std::string, const AgentEvent*> held;
    for (const auto& event : events) held.try_emplace(event.id, &event);

    Transcript result;
    // Earlier pages stay only when the page starts at an event we hold; otherwise the page replaces them.
    std::optional<std::size_t> joint;
    if (!page.events.empty()) {
        auto at = std::find_if(events.begin(), events.end(),
                               [&](const AgentEvent& event) { return event.id == page.events.front().id; });
        if (at != events.end()) joint = std::size_t(at - events.begin());
    }
    if (joint) {
        for (std::size_t i = 0; i < *joint; ++i) result.append(events[i]);
        result.olderBefore = olderBefore;
    } else {
        result.olderBefore = page.olderBefore;
    }
    for (const auto& event : page.events) {
        auto copy = held.find(event.id);
        result.append(copy != held.end() ? *copy->second : event);
    }
    for (const auto& event : events) {
        if (!before.contains(event.id) && !inPage.contains(event.id)) result.append(event);
    }
    return result;
}

}  // namespace island
