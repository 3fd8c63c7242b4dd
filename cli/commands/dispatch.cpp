/*
 * Hands the parsed command to the code that carries it out. `cli_main` calls this last, after the
 * --machine check has passed and the machine has been stored, so a handler can count on both.
 * Nothing is caught or returned here: a handler that comes back has succeeded, and what it throws
 * travels up to `cli_entry`, which turns it into a message and an exit status.
 */
#include "cli/commands/bot_commands.h"
#include "cli/commands/browser_commands.h"
#include "cli/commands/draft_commands.h"
#include "cli/commands/entry.h"
#include "cli/commands/issue_commands.h"
#include "cli/commands/local_commands.h"
#include "cli/commands/machine_commands.h"
#include "cli/commands/media_commands.h"
#include "cli/commands/overloaded.h"
#include "cli/commands/server_commands.h"
#include "cli/commands/session_commands.h"
#include "cli/commands/share_commands.h"
#include "cli/commands/upload.h"

namespace cli {

// The one table of handlers: a line per top-level command, naming the entry point that its family's
// module (cli/commands/<family>_commands.h) declares. A command without a line does not compile.
void dispatch(CliCommand command) {
    // `command` is this function's own copy, so the lambdas take it by plain reference and may
    // move a subcommand out of it. A catch-all `const auto&` like the one in `machine_refusal`
    // would not do here: it would let a new command compile without a handler.
    std::visit(overloaded{
                   [](cmd::Session& c) { run_session(std::move(c.sub)); },
                   [](cmd::New& c) { run_session_new(c.args); },
                   [](cmd::Ls& c) { run_session_ls(c.args); },
                   [](cmd::Send& c) { run_session_send(c.args); },
                   [](cmd::Issue& c) { run_issue(std::move(c.sub)); },
                   [](cmd::Draft& c) { run_draft(std::move(c.sub)); },
                   [](cmd::Bot& c) { run_bot(std::move(c.sub)); },
                   [](cmd::Browser& c) { run_browser(c.args); },
                   [](cmd::Video& c) { run_video(std::move(c.sub)); },
                   [](cmd::Image& c) { run_image(std::move(c.sub)); },
                   [](cmd::Share& c) { run_share(c.args); },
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
               },
               command);
}

}  // namespace cli
