#include "island/store/session_marks.h"

#include "island/store/store.h"

namespace island {

Marks Store::marks(const SessionKey& key) const {
    // A session the index does not hold shows nothing, whatever asks are still filed under its key.
    const SessionItems& held = items();
    const auto item = held.find(key);
    if (item == held.end()) return {};
    Marks marks;
    const auto ask = asks().find(key);
    marks.asking = ask != asks().end() && !ask->second.empty();
    // Status words of the wire are compared exactly: "Complete" is not "complete".
    marks.unread = item->second.status == "complete";
    marks.busy = item->second.status == "in_progress";
    marks.pr = prMark(key, item->second);
    return marks;
}

}  // namespace island
