#pragma once

// `vorn server install` (and the older `vorn setup`): makes this machine ready to run Vorn sessions.

#include <string>
#include <vector>

namespace cli::setup {

// Finds the tools, installs the missing ones (picked in the terminal, or named in `tools`), lists the
// sign-ins still to do, starts the background server and prints the line for the app's Add server.
// Throws `Error` when the setup fails as a whole; a tool that does not install is reported and passed.
void run_setup(const std::vector<std::string>& tools);

}  // namespace cli::setup
