#include "island/store/session_marks.h"

#include "island/store/activity_part.h"
#include "island/store/index_part.h"
#include "island/store/marks_part.h"
#include "island/store/store.h"

namespace island {

Marks sessionMarks(const IndexPart& index, const ActivityPart& activity, const MarksPart& marks,
                   const SessionKey& key) {
    // A session the index does not hold shows nothing, whatever asks are still filed under its key.
    const SessionItems& held = index.items();
    const auto item = held.find(key);
    if (item == held.end()) return {};
    Marks shown;
    const auto ask = activity.asks().find(key);
    shown.asking = ask != activity.asks().end() && !ask->second.empty();
    // Status words of the wire are compared exactly: "Complete" is not "complete".
    shown.unread = item->second.status == "complete";
    shown.busy = item->second.status == "in_progress";
    shown.pr = marks.prMark(key, item->second);
    return shown;
}

Marks Store::marks(const SessionKey& key) const {
    return sessionMarks(indexPart_, activityPart_, marksPart_, key);
}

}  // namespace island
