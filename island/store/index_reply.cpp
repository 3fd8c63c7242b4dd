#include "island/store/index_reply.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace island {

bool applyIndexReply(SessionMap<SessionItem>& items, const QUuid& server, std::vector<SessionItem> reply,
                     const SessionSet& touched, const SessionSet& deleted,
                     const std::function<void(const SessionKey&, SessionItem&)>& adjust) {
    bool changed = false;
    {
        std::unordered_set<std::string_view> listed;
        listed.reserve(reply.size());
        for (const auto& item : reply) listed.insert(item.sessionId);
        changed = std::erase_if(items, [&](const auto& entry) {
                      const auto& [key, item] = entry;
                      return key.server == server && !item.archived.value_or(false) &&
                             !listed.contains(key.id) && !touched.contains(key);
                  }) > 0;
    }
    items.reserve(std::max(items.size(), reply.size()));
    for (auto& item : reply) {
        const SessionKeyView view{server, item.sessionId};
        if (!deleted.empty() && deleted.contains(view)) continue;
        auto held = items.find(view);
        if (held == items.end()) {
            SessionKey key{server, item.sessionId};
            adjust(key, item);
            items.emplace(std::move(key), std::move(item));
            changed = true;
            continue;
        }
        if (!touched.empty() && touched.contains(view)) continue;
        adjust(held->first, item);
        if (!(held->second == item)) {
            held->second = std::move(item);
            changed = true;
        }
    }
    return changed;
}

}  // namespace island
