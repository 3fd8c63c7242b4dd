#include "island/store/index_reply.h"

#include <QThreadPool>
#include <algorithm>
#include <memory>

namespace island {

namespace {
// The server named by the keys of an index that is not applied yet.
const QUuid unnamed;
}  // namespace

SessionIndex SessionIndex::read(const Value& list) {
    SessionIndex index;
    index.items.reserve(list.arraySizeHint());
    std::size_t at = 0;
    list.forEachElement([&](const Value& element) {
        try {
            SessionItem item = ValueReader<SessionItem>::read(element);
            SessionKey key{unnamed, item.sessionId};
            index.items.insert_or_assign(std::move(key), std::move(item));
        } catch (DecodeError& error) {
            error.insideIndex(at);
            throw;
        }
        ++at;
    });
    return index;
}

bool applyIndexReply(SessionMap<SessionItem>& items, const QUuid& server, SessionIndex& reply,
                     const SessionSet& touched, const SessionSet& deleted,
                     const std::function<void(const SessionKey&, SessionItem&)>& adjust) {
    auto& listed = reply.items;
    bool changed = std::erase_if(items, [&](const auto& entry) {
                       const auto& [key, item] = entry;
                       return key.server == server && !item.archived.value_or(false) &&
                              !listed.contains(SessionKeyView{unnamed, key.id}) && !touched.contains(key);
                   }) > 0;
    // Room for a first index at once; a re-read, mostly of sessions already held, must not rehash them all.
    items.reserve(std::max(items.size(), listed.size()));
    for (auto entry = listed.begin(); entry != listed.end();) {
        const SessionKeyView view{server, entry->first.id};
        if (!deleted.empty() && deleted.contains(view)) {
            ++entry;
            continue;
        }
        auto held = items.find(view);
        if (held == items.end()) {
            // The entry moves over whole, key and value, without a copy or an allocation.
            auto node = listed.extract(entry++);
            node.key().server = server;
            adjust(node.key(), node.mapped());
            items.insert(std::move(node));
            changed = true;
            continue;
        }
        if (touched.empty() || !touched.contains(view)) {
            adjust(held->first, entry->second);
            if (!(held->second == entry->second)) {
                std::swap(held->second, entry->second);
                changed = true;
            }
        }
        ++entry;
    }
    return changed;
}

void freeInBackground(SessionIndex rest) {
    if (rest.items.empty()) return;
    // The pool takes only copyable work; the entries are freed by the clear, on the worker.
    auto held = std::make_shared<SessionIndex>(std::move(rest));
    QThreadPool::globalInstance()->start([held] { held->items.clear(); });
}

}  // namespace island
