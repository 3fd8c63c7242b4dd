#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/command_line/command_def.h"
#include "cli/command_line/styled_text.h"

namespace cli {

// The commands from the root down to the one concerned; help, usage and errors need the whole chain
// (its names for the usage line, its global options for the option list).
using CommandPath = std::vector<const CommandDef*>;

// Help lines are wrapped to this many columns at most.
inline constexpr std::size_t max_help_width = 100;

// The width help is wrapped to: the terminal's (COLUMNS, else the size of standard output), at most
// `max_help_width`, and `max_help_width` when there is no terminal.
std::size_t help_width();

// "vorn session new [OPTIONS] <PROMPT>".
StyledText render_usage(const CommandPath& path);

// The whole help of the last command of the path, ending in a line feed. The short form (-h) puts each
// argument's help beside it; the long form (--help) shows the long about where there is one and puts each
// help below its argument.
StyledText render_help(const CommandPath& path, bool long_help, std::size_t width);

// How an argument is named in errors: "--port <PORT>", "<NUMBERS>...", "--all".
std::string arg_display(const ArgDef& arg);

}  // namespace cli
