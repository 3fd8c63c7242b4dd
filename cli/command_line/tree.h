#pragma once

#include <string_view>

#include "cli/command_line/command_def.h"

namespace cli {

// The version of this build, from the project's version in the top-level CMakeLists.txt.
inline constexpr std::string_view vorn_version = VORN_VERSION;

// The whole command tree of `vorn`, built afresh on each call from constants: parsing, help, usage errors
// and completion scripts all read it, so it is the one place a command or option is declared.
CommandDef build_cli();

// Adds the top-level commands to the root, in the order help lists them and main dispatches them.
void add_subcommands(CommandDef& root);

// Adds `new`, `ls`, `send`, `rename`, `rm` and the `routine` group to the `bot` group.
void add_bot_commands(CommandDef& bot);

}  // namespace cli
