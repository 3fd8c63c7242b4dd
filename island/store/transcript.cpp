#include "island/store/transcript.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace island {

void Transcript::append(const AgentEvent& event) {
    if (!ids.insert(event.id.str()).second) return;
    events.push_back(event);
}

void Transcript::append(AgentEvent&& event) {
    if (!ids.insert(event.id.str()).second) return;
    events.push_back(std::move(event));
}

namespace {

// An event's id lies among the texts of its message, away from the event and from the id before it, so
// reading the ids of a page in turn waits on memory for each. Asking for the id some events ahead lets
// those waits overlap.
constexpr std::size_t idsAhead = 8;

void readSoon(const std::vector<AgentEvent>& events, std::size_t at) {
    if (at + idsAhead < events.size()) __builtin_prefetch(events[at + idsAhead].id.data());
}

}  // namespace

Transcript Transcript::fromPage(Snapshot page) {
    Transcript result;
    result.events.reserve(page.events.size());
    for (std::size_t i = 0; i < page.events.size(); ++i) {
        readSoon(page.events, i);
        result.append(std::move(page.events[i]));
    }
    result.olderBefore = page.olderBefore;
    return result;
}

void Transcript::prepend(Snapshot page) {
    std::vector<AgentEvent> front;
    for (std::size_t i = 0; i < page.events.size(); ++i) {
        readSoon(page.events, i);
        AgentEvent& event = page.events[i];
        if (ids.insert(event.id.str()).second) front.push_back(std::move(event));
    }
    events.insert(events.begin(), std::make_move_iterator(front.begin()),
                  std::make_move_iterator(front.end()));
    olderBefore = page.olderBefore;
}

namespace {

// `Held` is `const Transcript` (its events are copied) or `Transcript` (its events are moved out). The
// events are first picked by id with nothing moved, so every id read is intact, and then taken; each
// event is picked at most once, as an id enters the result once.
template <typename Held>
Transcript mergedFrom(Held& self, Snapshot& page, const std::unordered_set<std::string>& before) {
    std::unordered_set<std::string_view> inPage;
    for (const auto& event : page.events) inPage.insert(event.id);

    std::unordered_map<std::string_view, std::size_t> held;
    for (std::size_t i = 0; i < self.events.size(); ++i) held.try_emplace(self.events[i].id, i);

    Transcript result;
    struct Pick {
        bool fromPage;
        std::size_t at;
    };
    std::vector<Pick> picks;
    auto pick = [&](std::string_view id, Pick source) {
        if (result.ids.insert(std::string(id)).second) picks.push_back(source);
    };
    // Earlier pages stay only when the page starts at an event we hold; otherwise the page replaces them.
    std::optional<std::size_t> joint;
    if (!page.events.empty()) {
        if (auto at = held.find(page.events.front().id); at != held.end()) joint = at->second;
    }
    if (joint) {
        for (std::size_t i = 0; i < *joint; ++i) pick(self.events[i].id, {false, i});
        result.olderBefore = self.olderBefore;
    } else {
        result.olderBefore = page.olderBefore;
    }
    for (std::size_t i = 0; i < page.events.size(); ++i) {
        const auto& id = page.events[i].id;
        auto copy = held.find(id);
        pick(id, copy != held.end() ? Pick{false, copy->second} : Pick{true, i});
    }
    for (std::size_t i = 0; i < self.events.size(); ++i) {
        const auto& id = self.events[i].id;
        if (!inPage.contains(id) && !before.contains(id.str())) pick(id, {false, i});
    }

    result.events.reserve(picks.size());
    for (const auto& [fromPage, at] : picks) {
        if (fromPage) {
            result.events.push_back(std::move(page.events[at]));
        } else if constexpr (std::is_const_v<Held>) {
            result.events.push_back(self.events[at]);
        } else {
            result.events.push_back(std::move(self.events[at]));
        }
    }
    return result;
}

}  // namespace

Transcript Transcript::merged(Snapshot page, const std::unordered_set<std::string>& before) const& {
    return mergedFrom(*this, page, before);
}

Transcript Transcript::merged(Snapshot page, const std::unordered_set<std::string>& before) && {
    return mergedFrom(*this, page, before);
}

}  // namespace island
