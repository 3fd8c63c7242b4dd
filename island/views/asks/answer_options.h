#pragma once

// Small rules the answer rows of both ask bodies share.

#include <cstddef>
#include <optional>

#include "island/protocol/ask_types.h"

namespace island::views {

// The digit key that picks the option at `index` (counted from 0): 1 to 9 for the first nine options,
// none from the tenth on.
inline std::optional<int> optionNumber(std::size_t index) {
    if (index > 8) return std::nullopt;
    return int(index) + 1;
}

// An option that refuses is labelled in red; the behaviour is compared exactly, so "Deny" is not one.
inline bool refuses(const PermissionOption& option) {
    return option.behavior == "deny";
}

}  // namespace island::views
