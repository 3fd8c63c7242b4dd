#pragma once

#include "cli/command_line/cli_command.h"

namespace cli {

// `vorn draft new|ls|rm|start`: tasks saved for the user to start later. New and start print the id of
// what they made on standard output; everything else they say goes to standard error.
void run_draft(DraftSubcommand command);

}  // namespace cli
