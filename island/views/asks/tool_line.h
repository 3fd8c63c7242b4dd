#pragma once

// The texts of a permission ask's first line: which tool, what it works on, and the full command when that
// is not already what stands beside the name.

#include <optional>
#include <string>

#include "island/protocol/ask_types.h"

namespace island::views {

struct ToolLine {
    // The tool's name as shown.
    std::string tool;
    // The short text beside the name.
    std::optional<std::string> beside;
    // The full command, shown only when asked for.
    std::optional<std::string> hidden;

    static ToolLine of(const PermissionRequest& request);
    friend bool operator==(const ToolLine&, const ToolLine&) = default;
};

}  // namespace island::views
