#pragma once

#include <string>

#include "cli/app/reply_rows.h"
#include "cli/command_line/cli_command.h"

namespace cli {

// `vorn session …` and the older top-level `new`, `ls` and `send`. Each sends one request, prints the
// result (ids, rows and JSON on standard output; confirmations and notes on standard error) and throws
// `Error` with the text to show when something fails.
void run_session(SessionSubcommand command);
void run_session_new(const args::session::New& args);
void run_session_ls(const args::session::Ls& args);
void run_session_send(const args::session::Send& args);

// One line of `session ls`: id, status, title, branch, and who spawned it, whether hidden, where.
std::string session_row(const SessionSummary& session);

}  // namespace cli
