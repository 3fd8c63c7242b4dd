/*
 * Looks up object members and builds the sorted view of a value. Members are stored as a plain
 * list that may repeat a key, and both methods let the last one win, so they agree on every key.
 */
#include "cli/support/json.h"

#include <algorithm>

namespace cli {

const Json* Json::find(std::string_view key) const {
    const auto* members = get_if<Object>();
    if (members == nullptr) return nullptr;
    // Searched from the back, so the first match is the member read last.
    for (auto it = members->rbegin(); it != members->rend(); ++it) {
        if (it->first == key) return &it->second;
    }
    return nullptr;
}

Json Json::sorted() const {
    if (const auto* elements = get_if<Array>()) {
        Array copy;
        copy.reserve(elements->size());
        for (const auto& element : *elements) copy.push_back(element.sorted());
        return copy;
    }
    if (const auto* members = get_if<Object>()) {
        Object copy;
        copy.reserve(members->size());
        for (const auto& [key, member] : *members) copy.emplace_back(key, member.sorted());
        // Stable, so that among equal keys the one read last is last; then keep only that one.
        std::stable_sort(copy.begin(), copy.end(),
                         [](const Member& a, const Member& b) { return a.first < b.first; });
        Object unique;
        unique.reserve(copy.size());
        for (auto& member : copy) {
            // Equal keys are neighbours after the sort. From b:1, a:2, b:3 it yields a:2, b:1,
            // b:3, and the last value overwrites the one before, leaving a:2, b:3.
            if (!unique.empty() && unique.back().first == member.first) {
                unique.back().second = std::move(member.second);
            } else {
                unique.push_back(std::move(member));
            }
        }
        return unique;
    }
    return *this;
}

}  // namespace cli
