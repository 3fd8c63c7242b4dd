#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line/cli_command.h"

namespace cli {

// The process entry point: runs `cli_main` and turns its outcome into the exit status. Help and the
// version exit with 0, usage errors with 2 (both printed by the parser), a failure with 1 after
// "vorn: " and its message on standard error.
int cli_entry(int argc, char** argv);

// Parses the process arguments (program name first), checks --machine and runs the command. Throws
// `CliError` for the parser's output and `Error` for a failure.
void cli_main(const std::vector<std::string>& args);

// Why --machine cannot go with this command, or nothing when it can.
std::optional<std::string> machine_refusal(const CliCommand& command);

// Runs the handler of the command.
void dispatch(CliCommand command);

}  // namespace cli
