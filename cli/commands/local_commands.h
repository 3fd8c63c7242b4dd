#pragma once

// The commands that work on this machine alone and never ask the desktop app (the hidden `tunnel`
// aside): update, skill, completion, and the older spellings of the server commands.

#include "cli/command_line/cli_command.h"

namespace cli {

void run_update(const args::update::Update& args);
void run_skill(const std::variant<cmd::SkillInstall>& sub);
void run_completion(const args::completion::Completion& args);
// `setup`, as `server install`.
void run_setup(const args::server::Install& args);
// `serve`, as `server run`.
void run_serve(const args::server::Run& args);
// `service start|status|uninstall|tunnel`, as `server start|status|stop|tunnel`.
void run_service(ServiceMode mode);
// The hidden `tunnel`: asks the desktop app to turn the public address on, and nothing more.
void run_legacy_tunnel();

}  // namespace cli
