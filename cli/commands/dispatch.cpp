#include <fmt/format.h>

#include "cli/commands/entry.h"
#include "cli/commands/local_commands.h"
#include "cli/commands/machine_commands.h"
#include "cli/commands/overloaded.h"
#include "cli/commands/server_commands.h"
#include "cli/commands/session_commands.h"
#include "cli/commands/upload.h"
#include "cli/support/error.h"

namespace cli {

// The one table of handlers: a line per top-level command, naming the entry point that its family's
// module (cli/commands/<family>_commands.h) declares.
void dispatch(CliCommand command) {
    std::visit(overloaded{
                   [](cmd::Session& c) { run_session(std::move(c.sub)); },
                   [](cmd::New& c) { run_session_new(c.args); },
                   [](cmd::Ls& c) { run_session_ls(c.args); },
                   [](cmd::Send& c) { run_session_send(c.args); },
                   [](cmd::Upload& c) { run_upload(c.args.files); },
                   [](cmd::Machine& c) { run_machine(std::move(c.sub)); },
                   [](cmd::Server& c) { run_server(std::move(c.sub)); },
                   [](cmd::Login&) { login_command(); },
                   [](cmd::Logout&) { logout_command(); },
                   [](cmd::Update& c) { run_update(c.args); },
                   [](cmd::Skill& c) { run_skill(c.sub); },
                   [](cmd::Completion& c) { run_completion(c.args); },
                   [](cmd::Setup& c) { run_setup(c.args); },
                   [](cmd::Serve& c) { run_serve(c.args); },
                   [](cmd::Service& c) { run_service(c.mode); },
                   [](cmd::Tunnel&) { run_legacy_tunnel(); },
                   [](auto& c) { throw Error(fmt::format("{} is not built yet", c.name)); },
               },
               command);
}

}  // namespace cli
