#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "island/protocol/json.h"

namespace island::transcript {

// The words for a tool: `present` labels a running call, `past` a finished one, `noun` what it works on.
struct ToolVerbs {
    std::string_view present;
    std::string_view past;
    std::string_view noun;
};

// One row of the verbs table: every name in `names` gets `verbs`.
struct ToolVerbsRow {
    std::span<const std::string_view> names;
    ToolVerbs verbs;
};

// The verbs of a tool name (compared exactly), or none for a tool the table does not know.
const ToolVerbs* toolVerbs(std::string_view name);

// Every row of the table, for checks of its shape.
std::span<const ToolVerbsRow> toolVerbsRows();

// What one call acts on, in a few words: a shortened path, a command, a pattern, a query, an address.
std::optional<std::string> toolSummary(std::string_view name, std::string_view toolType, const JSON& input);

// What a permission request's input acts on (such an input carries no tool type).
std::optional<std::string> toolArgument(const JSON& input);

// "Github · Create Pull Request" for a tool name of the form mcp__server__tool.
std::optional<std::string> mcpSummary(std::string_view name);

// The last two components of a path; a path of fewer comes back as it is.
std::string shortenPath(std::string_view path);

}  // namespace island::transcript
