#include "island/views/asks/tool_line.h"

#include "island/transcript/tool_summary.h"

namespace island::views {

namespace {

// The input's "command" member when it is a non-empty string.
std::optional<std::string> commandOf(const std::optional<JSON>& input) {
    const JSON::Object* object = input ? input->ifObject() : nullptr;
    if (!object) return std::nullopt;
    const auto member = object->find("command");
    if (member == object->end()) return std::nullopt;
    const PooledText* command = member->second.ifString();
    if (!command || command->empty()) return std::nullopt;
    return command->str();
}

}  // namespace

ToolLine ToolLine::of(const PermissionRequest& request) {
    ToolLine line{.tool = request.displayName.value_or(request.toolName), .beside = {}, .hidden = {}};
    const std::optional<std::string> command = commandOf(request.input);
    const std::optional<std::string> summary =
        request.input ? transcript::toolArgument(*request.input) : std::nullopt;
    if (summary && summary != command) {
        // A shortened path or a query says more at a glance than the command; the command waits behind a tap.
        line.beside = summary;
        line.hidden = command;
        return line;
    }
    // An agent's own words about a command read better than the bare command, which stays one tap away;
    // the disclosure never repeats what already stands beside the name.
    line.beside = request.description ? request.description : summary;
    line.hidden = line.beside && line.beside == command ? std::nullopt : command;
    return line;
}

}  // namespace island::views
