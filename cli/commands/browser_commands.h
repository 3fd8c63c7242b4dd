#pragma once

#include "cli/command_line/cli_command.h"

namespace cli {

// `vorn browser <verb> [words…]`: drives the browser the desktop app keeps for a session. The session
// comes first (a missing one fails before the words are read), then the verb line is parsed
// (`browser_grammar.h`; a bad line is a usage error and sends nothing), then one `browser` request. Prints
// the app's output text, or its data as JSON with --json.
void run_browser(const args::browser::BrowserCommand& command);

}  // namespace cli
