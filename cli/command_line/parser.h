#pragma once

#include <string>
#include <vector>

#include "cli/command_line/command_def.h"
#include "cli/command_line/matches.h"

namespace cli {

class CliError;

// Parses the process arguments (program name first) against the command tree, building each command of an
// outline (`build_cli_outline`) that it reaches. Throws `CliError` for help, the version and every usage
// error; the error knows its stream and exit status. With `shown`, help and the version go there instead
// of being thrown, and `shown` must not return: a run that ends with them leaves at once.
//
// The rules, for a newcomer:
// - Options may come before or after positionals; "--name=value" and "--name value" are the same; short
//   flags cluster ("-ic"); a global option is accepted on every command below the one declaring it.
// - A word names a subcommand only while no positional of the current command has been taken (and, for a
//   command whose own arguments block subcommands, while none of its arguments has been matched).
// - After a lone "--" every word is a positional; a positional that takes the rest of the line swallows
//   every later word once it has its first; a positional that allows negative numbers takes "-200".
Matches parse_args(const CommandDef& root, const std::vector<std::string>& args,
                   void (*shown)(const CliError&) = nullptr);

}  // namespace cli
