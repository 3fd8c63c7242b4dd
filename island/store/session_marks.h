#pragma once

#include <optional>

#include "island/protocol/pull_request_types.h"

namespace island {

// What the status marks of one session show: whether it waits on the user, has finished or is working,
// and the pull-request mark of its branch. `Store::marks(key)` makes it.
struct Marks {
    bool asking = false;
    bool unread = false;  // the status is exactly "complete"
    bool busy = false;    // the status is exactly "in_progress"
    std::optional<PrMark> pr;

    friend bool operator==(const Marks&, const Marks&) = default;
};

}  // namespace island
