#pragma once

// Where a session command runs from: the calling session, the project folder, the machine.

#include <optional>
#include <string>
#include <string_view>

#include "cli/app/reply_rows.h"
#include "cli/command_line/records.h"

namespace cli {

// The session running this command: $VORN_SESSION_ID when it is set, text and not empty.
std::optional<std::string> session_from_env();

// The session a command acts in: `given` (its --session) when set, else `session_from_env`. With neither it
// throws "which {what}? Pass --session <id>, or run this from inside a Vorn session.", `what` being
// "session" or "session's browser".
std::string session_or_env(const std::optional<std::string>& given, std::string_view what = "session");

// The calling session, for commands whose result lands in its chat; throws "run this from inside a Vorn
// session: {why}" outside one.
std::string calling_session(std::string_view why);

// The project folder a request names: `--project` made absolute (as typed when it names a folder on
// another machine, that is with --machine), else the main worktree of the git repository of the current
// folder; nothing outside a repository or in a bare one.
std::optional<std::string> resolve_project(const std::optional<Path>& project);

// The same with the machine and the working folder given, for tests. `working_folder` empty means it
// could not be read.
std::optional<std::string> resolve_project_in(const std::optional<Path>& project, bool on_other_machine,
                                              const std::optional<std::string>& working_folder);

// " on <machine>" for a session on another machine, else empty.
std::string machine_suffix(const SessionSummary& session);

}  // namespace cli
