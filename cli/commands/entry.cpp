#include "cli/commands/entry.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

#include "cli/app/client.h"
#include "cli/command_line/cli_error.h"
#include "cli/command_line/parser.h"
#include "cli/command_line/tree.h"
#include "cli/commands/output.h"
#include "cli/commands/overloaded.h"
#include "cli/support/error.h"
#include "cli/support/os_error.h"

namespace cli {
namespace {

ErrorKind error_kind(ConversionError::Kind kind) {
    switch (kind) {
        case ConversionError::Kind::missing_subcommand:
            return ErrorKind::missing_subcommand;
        case ConversionError::Kind::missing_argument:
            return ErrorKind::missing_required_argument;
        case ConversionError::Kind::invalid_subcommand:
            break;
    }
    return ErrorKind::invalid_subcommand;
}

// The status to end with once standard output is flushed: a result that could not be written (a full
// disk, a closed terminal) is a failure, never lost in silence. A reader that went away (EPIPE) has
// asked for nothing more, so that one ends quietly.
int finish(int status) {
    const int error = flush_stdout();
    if (error == 0) return status;
    if (error != EPIPE) note("vorn: {}\n", os_error_text(error));
    return 1;
}

// Help and the version end the run where the parser finds them: nothing that was built is unwound or
// taken down on the way out, which would cost more than the rest of such a run.
[[noreturn]] void leave_with(const CliError& shown) {
    shown.print();
    std::exit(finish(shown.exit_code()));
}

}  // namespace

std::optional<std::string> machine_refusal(const CliCommand& command) {
    return std::visit(
        overloaded{
            [](const cmd::Session&) -> std::optional<std::string> { return std::nullopt; },
            [](const cmd::Issue&) -> std::optional<std::string> { return std::nullopt; },
            [](const cmd::Draft&) -> std::optional<std::string> { return std::nullopt; },
            [](const cmd::Browser&) -> std::optional<std::string> { return std::nullopt; },
            [](const cmd::Share&) -> std::optional<std::string> { return std::nullopt; },
            [](const cmd::New&) -> std::optional<std::string> { return std::nullopt; },
            [](const cmd::Ls&) -> std::optional<std::string> { return std::nullopt; },
            [](const cmd::Send&) -> std::optional<std::string> { return std::nullopt; },
            [](const cmd::Bot& bot) -> std::optional<std::string> {
                // Without --bot a routine goes to the calling bot, which lives on this machine.
                const auto* routine = std::get_if<cmd::BotRoutine>(&bot.sub);
                const auto* add = routine ? std::get_if<cmd::RoutineAdd>(&routine->sub) : nullptr;
                if (add != nullptr && !add->args.bot) {
                    return "routine add with --machine needs --bot: without it the routine goes to the calling bot, which is on this machine";
                }
                return std::nullopt;
            },
            [](const auto&) -> std::optional<std::string> {
                return "--machine takes session, draft, issue, browser, share and bot commands";
            },
        },
        command);
}

void cli_main(const std::vector<std::string>& args) {
    const CommandDef root = build_cli_outline();
    Matches matches = parse_args(root, args, leave_with);
    std::optional<CliCommand> command;
    try {
        command = command_from_matches(matches);
    } catch (const ConversionError& error) {
        throw root_usage_error(error_kind(error.kind), error.message);
    }
    if (auto machine = matches.take_one<std::string>("machine")) {
        if (auto refusal = machine_refusal(*command)) throw Error(*refusal);
        MACHINE.set(std::move(*machine));
    }
    dispatch(std::move(*command));
}

int cli_entry(int argc, char** argv) {
    try {
        cli_main(std::vector<std::string>(argv, argv + argc));
        return finish(0);
    } catch (const CliError& error) {
        error.print();
        return finish(error.exit_code());
    } catch (const Error& error) {
        flush_stdout();
        note("vorn: {}\n", error.message());
        return 1;
    } catch (const std::bad_alloc&) {
        // Whatever asked for too much is freed by now; this says so without asking for more.
        flush_stdout();
        constexpr std::string_view message = "vorn: out of memory\n";
        std::fwrite(message.data(), 1, message.size(), stderr);
        return 1;
    }
}

}  // namespace cli
