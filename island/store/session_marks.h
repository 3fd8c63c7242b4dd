#pragma once

#include <optional>

#include "island/protocol/keys.h"
#include "island/protocol/pull_request_types.h"

namespace island {

class ActivityPart;
class IndexPart;
class MarksPart;

// What the status marks of one session show: whether it waits on the user, has finished or is working,
// and the pull-request mark of its branch. `Store::marks(key)` makes it.
struct Marks {
    bool asking = false;
    bool unread = false;  // the status is exactly "complete"
    bool busy = false;    // the status is exactly "in_progress"
    std::optional<PrMark> pr;

    friend bool operator==(const Marks&, const Marks&) = default;
};

// A session's marks from the parts they are read from; all clear for a session the index does not hold. A
// view showing them observes all three.
Marks sessionMarks(const IndexPart& index, const ActivityPart& activity, const MarksPart& marks,
                   const SessionKey& key);

}  // namespace island
