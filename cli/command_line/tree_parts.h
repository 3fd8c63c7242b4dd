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

// Each fills in the top-level command it is given, which holds its name, about and hidden mark already.
CommandDef session_command(CommandDef session);
CommandDef issue_command(CommandDef issue);
CommandDef draft_command(CommandDef draft);
CommandDef bot_command(CommandDef bot);
CommandDef browser_command(CommandDef browser);
CommandDef video_command(CommandDef video);
CommandDef image_command(CommandDef image);
CommandDef share_command(CommandDef share);
CommandDef upload_command(CommandDef upload);
CommandDef machine_command(CommandDef machine);
CommandDef server_command(CommandDef server);
CommandDef update_command(CommandDef update);
CommandDef skill_command(CommandDef skill);
CommandDef completion_command(CommandDef completion);
CommandDef setup_command(CommandDef setup);
CommandDef serve_command(CommandDef serve);
CommandDef service_command(CommandDef service);
CommandDef tunnel_command(CommandDef tunnel);

}  // namespace cli::tree
