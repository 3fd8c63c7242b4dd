#pragma once

#include <string_view>

#include "cli/command_line/command_def.h"

namespace cli {

// The version of this build, from the project's version in the top-level CMakeLists.txt.
inline constexpr std::string_view vorn_version = VORN_VERSION;

// The whole command tree of `vorn`, built afresh on each call from constants: parsing, help, usage errors
// and completion scripts all read it, so it is the one place a command or option is declared.
CommandDef build_cli();

// The same tree with each top-level command only named: its name, about and hidden mark, and the builder
// of the rest (`CommandDef::unbuilt`), which the parser runs for the one command the arguments reach. A
// call of the tool builds a fifteenth of the tree this way, and parses exactly as against `build_cli()`.
CommandDef build_cli_outline();

}  // namespace cli
