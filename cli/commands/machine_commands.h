#pragma once

#include "cli/command_line/cli_command.h"

namespace cli {

// `vorn machine …`: the other machines the desktop app reaches. Each subcommand sends one request;
// confirmations go to standard error, only `machine ls` writes to standard output. Throws `Error` with
// the text to show when something fails.
void run_machine(MachineSubcommand command);

// The prompt shown before a server's token is read from a terminal.
inline constexpr const char* token_prompt =
    "Paste the server's token (from ~/.vorn/serve-token on it), then press Enter: ";

}  // namespace cli
