#pragma once

// The command tree, one builder per top-level command; only tree*.cpp include this.

#include <vector>

#include "cli/command_line/command_def.h"

namespace cli::tree {

// Argument sets used by more than one command.
std::vector<ArgDef> new_args();
std::vector<ArgDef> ls_args();
std::vector<ArgDef> send_args();
std::vector<ArgDef> install_args();
std::vector<ArgDef> run_args();

CommandDef session_command();
CommandDef issue_command();
CommandDef draft_command();
CommandDef browser_command();
CommandDef video_command();
CommandDef image_command();
CommandDef share_command();
CommandDef upload_command();
CommandDef machine_command();
CommandDef server_command();
CommandDef login_command();
CommandDef logout_command();
CommandDef update_command();
CommandDef skill_command();
CommandDef completion_command();
CommandDef setup_command();
CommandDef serve_command();
CommandDef service_command();
CommandDef tunnel_command();

}  // namespace cli::tree
