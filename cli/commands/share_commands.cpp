/*
 * Publishes a port of a session as a link, takes it down, or lists the live links. run_share picks
 * the operation. Starting and stopping first settle on a session, while listing works from a
 * project folder, and each then makes a single ask_app call that yields a Shared response.
 */
#include "cli/commands/share_commands.h"

#include <algorithm>

#include "cli/commands/helpers.h"
#include "cli/commands/output.h"
#include "cli/commands/overloaded.h"
#include "cli/commands/session_context.h"
#include "cli/support/json_record.h"
#include "cli/support/json_writer.h"

namespace cli {
namespace {

void start(const args::share::ShareArgs& args, std::uint16_t port) {
    const std::string session = session_or_env(args.session);
    const auto shared = ask_app<response::Shared>(Request{request::Share{session, share::Start{port}}});
    // The response carries a list, so the link is looked up by port: with 3000 and 8080 in it, a
    // start for 8080 prints only the link of 8080.
    const auto found = std::find_if(shared.shares.begin(), shared.shares.end(),
                                    [&](const SharedPort& share) { return share.port == port; });
    if (found == shared.shares.end()) throw Error("the app shared nothing");
    out("{}\n", found->url);
}

void stop(const args::share::ShareArgs& args, std::uint16_t port) {
    const std::string session = session_or_env(args.session);
    ask_app<response::Shared>(Request{request::Share{session, share::Stop{port}}});
}

// Every live link of this project, or of every project with --all; --session plays no part.
void list(const args::session::Ls& args) {
    request::ListShares request;
    request.all = args.all;
    request.project_path = resolve_project(args.project);
    // Unlike session_or_env this does not throw without a session, so listing also works outside
    // one.
    request.parent_session_id = session_from_env();
    const auto shared = ask_app<response::Shared>(Request{std::move(request)});
    // Tested before the empty case, so a script asking for JSON gets JSON even when nothing is
    // shared.
    if (args.json) {
        print_json(to_json(shared.shares));
        return;
    }
    if (shared.shares.empty()) {
        note("Nothing shared.\n");
        return;
    }
    std::string rows;
    for (const auto& share : shared.shares)
        rows += fmt::format("{}  {}  {}\n", share.session_id, share.port, share.url);
    out("{}", rows);
}

}  // namespace

void run_share(const args::share::ShareArgs& args) {
    if (!args.subcommand) {
        // The port is dereferenced right after this, so the code relies on exit_with_cli_error not
        // returning.
        if (!args.port) exit_with_cli_error("name a verb: start, stop or ls", {cmd::Share::name});
        start(args, *args.port);
        return;
    }
    std::visit(overloaded{
                   [&](const cmd::ShareStart& c) { start(args, c.args.port); },
                   [&](const cmd::ShareStop& c) { stop(args, c.args.port); },
                   [](const cmd::ShareLs& c) { list(c.args); },
               },
               *args.subcommand);
}

}  // namespace cli
