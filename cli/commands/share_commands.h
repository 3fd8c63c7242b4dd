#pragma once

#include "cli/command_line/cli_command.h"

namespace cli {

// `vorn share start|stop PORT`, `vorn share ls` and the older `vorn share PORT`: publish one of a
// session's dev servers as a public link, take one down, or list the live ones.
void run_share(const args::share::ShareArgs& args);

}  // namespace cli
