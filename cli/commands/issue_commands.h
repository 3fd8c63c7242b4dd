#pragma once

#include <string_view>

#include "cli/command_line/cli_command.h"

namespace cli {

// `vorn issue link|unlink`: tag a session with issues, or take tags off. The session is the first word
// when it looks like a session id, else --session, else the calling session. Prints the session's issues
// after the change.
void run_issue(IssueSubcommand command);

// Whether `text` has the shape of a session id: a canonical UUID, hexadecimal digits of either case.
bool looks_like_session_id(std::string_view text);

}  // namespace cli
