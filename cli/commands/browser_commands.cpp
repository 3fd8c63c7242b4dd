/*
 * Turns a refused verb line into a command-line exit that names the browser command, so a request
 * is built from a line that parsed whole.
 */
#include "cli/commands/browser_commands.h"

#include "cli/commands/browser_grammar.h"
#include "cli/commands/helpers.h"
#include "cli/commands/output.h"
#include "cli/commands/session_context.h"
#include "cli/support/json_writer.h"

namespace cli {

void run_browser(const args::browser::BrowserCommand& command) {
    std::string session = session_or_env(command.session, "session's browser");
    // Declared outside the try because it is filled there and read after it; the dereference
    // relies on the catch branch not coming back.
    std::optional<BrowserAction> action;
    try {
        action = parse_browser_command(command);
    } catch (const BrowserUsageError& error) {
        exit_with_cli_error(error.what(), {cmd::Browser::name});
    }
    const auto reply =
        ask_app<response::Browser>(Request{request::Browser{std::move(session), std::move(*action)}});
    if (command.json) {
        print_json(reply.data);
    } else {
        out("{}\n", reply.output);
    }
}

}  // namespace cli
