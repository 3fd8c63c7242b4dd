/*
 * Carries out the bot and routine subcommands: each handler builds a request from its parsed
 * arguments, sends it to the app, and prints what the reply says. `run_bot` dispatches on the
 * subcommand and passes routine commands on to `run_routine`. Ids and rows go to standard output
 * and confirmations to standard error, so scripts can capture the former alone. Confirmations take
 * names from the reply rather than from the arguments, since a bot or routine may have been
 * addressed by id.
 */
#include "cli/commands/bot_commands.h"

#include <array>
#include <utility>

#include "cli/commands/helpers.h"
#include "cli/commands/output.h"
#include "cli/commands/overloaded.h"
#include "cli/commands/session_context.h"
#include "cli/support/debug_text.h"
#include "cli/support/json_record.h"
#include "cli/support/json_writer.h"
#include "cli/support/number_text.h"
#include "cli/support/utf8.h"

namespace cli {
namespace {

// Names must stay lower case, because the wanted word is lowered before the comparison. The error
// message lists them in this order.
constexpr std::array<std::pair<std::string_view, double>, 8> colours{{
    {"red", 25},
    {"orange", 50},
    {"amber", 80},
    {"green", 145},
    {"teal", 185},
    {"blue", 250},
    {"purple", 295},
    {"pink", 340},
}};

RoutineSummary routine_from_reply(Response response) {
    return expect_reply<response::Routine>(std::move(response)).routine;
}

// The last folder name of a project path; the whole path when that is empty ("/").
std::string_view project_name(std::string_view path) {
    // Trailing separators go first, or "/src/app/" would yield an empty name instead of "app".
    // Both slash styles count, whatever platform this runs on.
    std::string_view trimmed = path;
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.remove_suffix(1);
    const std::size_t slash = trimmed.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    return name.empty() ? path : name;
}

void run_new(const args::bot::NewBot& args) {
    std::optional<double> hue;
    // Resolved before anything is sent: an unknown colour throws here, so no bot is created.
    if (args.colour) hue = hue_from_colour(*args.colour);
    const BotSummary bot = bot_from_reply(call_app(Request{request::CreateBot{args.name, args.shape, hue}}));
    out("{}\n", bot.id);
    // Standard output is buffered separately from standard error; flushing now keeps the id ahead
    // of the note when both reach the same terminal.
    flush_stdout();
    // The suggested command must reach the same machine as this one, so the flag is repeated. It
    // brings its own trailing space, which lets the text close up when there is no machine.
    const auto* machine = MACHINE.get();
    const std::string machine_flag = machine ? fmt::format("--machine {} ", *machine) : std::string();
    note("Made \"{}\". Its chat starts with the first message: `vorn {}bot send \"{}\" \"<message>\"`.\n",
         bot.name, machine_flag, bot.name);
}

void run_ls(const args::bot::BotLs& args) {
    const auto listed = ask_app<response::Bots>(Request{request::ListBots{}});
    // JSON comes before the empty check, so a script gets an empty array rather than a note.
    if (args.json) {
        print_json(to_json(listed.bots));
        return;
    }
    if (listed.bots.empty()) {
        note("No bots.\n");
        return;
    }
    std::string rows;
    for (const auto& bot : listed.bots) rows += bot_rows(bot);
    // Rows are passed as an argument, not as the format string, so braces in a bot's name or role
    // are printed as they are.
    out("{}", rows);
}

void run_send(const args::bot::BotSend& args) {
    const auto sent = ask_app<response::BotSent>(
        Request{request::SendToBot{args.bot, args.prompt, session_from_env(), args.ask}});
    out("{} bot \"{}\" ({}).\n", sent.queued ? "Queued for" : "Sent to", sent.bot.name, sent.bot.id);
    flush_stdout();
    if (sent.queued) note("It is mid-turn and will pick it up.\n");
}

void run_routine_add(const args::bot::AddArgs& args) {
    // The schedule parts are forwarded as typed; the readable schedule shown afterwards comes from
    // the reply.
    request::AddRoutine request{.bot = args.bot,
                                .from_session_id = session_from_env(),
                                .name = args.name,
                                .prompt = args.prompt,
                                .every = args.every,
                                .at = args.at,
                                .days = args.days,
                                .check = args.check};
    const RoutineSummary routine = routine_from_reply(call_app(Request{std::move(request)}));
    out("{}\n", routine.id);
    flush_stdout();
    // The schedule lands mid-sentence, hence the lowering: "Every Day at 9:00" becomes "every day
    // at 9:00".
    note("Made \"{}\", {}. {}\n", routine.name, lower_case(routine.schedule), next_run_text(routine));
}

void run_routine_ls(const args::bot::LsArgs& args) {
    const auto listed =
        ask_app<response::Routines>(Request{request::ListRoutines{args.bot, session_from_env()}});
    if (args.json) {
        print_json(to_json(listed.routines));
        return;
    }
    if (listed.routines.empty()) {
        note("No routines.\n");
        return;
    }
    std::string rows;
    for (const auto& routine : listed.routines) rows += routine_rows(routine);
    out("{}", rows);
}

// `std::visit` needs a handler for each alternative, so a subcommand added to the variant does not
// compile until it is handled here.
void run_routine(RoutineSubcommand command) {
    std::visit(overloaded{
                   [](const cmd::RoutineAdd& c) { run_routine_add(c.args); },
                   [](const cmd::RoutineLs& c) { run_routine_ls(c.args); },
                   [](const cmd::RoutinePause& c) {
                       // Pausing and resuming are one request that differs only in its flag.
                       const auto routine = routine_from_reply(call_app(
                           Request{request::SetRoutinePaused{c.args.routine, true, session_from_env()}}));
                       note("Paused \"{}\".\n", routine.name);
                   },
                   [](const cmd::RoutineResume& c) {
                       const auto routine = routine_from_reply(call_app(
                           Request{request::SetRoutinePaused{c.args.routine, false, session_from_env()}}));
                       note("Resumed \"{}\". {}\n", routine.name, next_run_text(routine));
                   },
                   [](const cmd::RoutineRm& c) {
                       const auto routine = routine_from_reply(
                           call_app(Request{request::RemoveRoutine{{c.args.routine, session_from_env()}}}));
                       note("Deleted \"{}\".\n", routine.name);
                   },
                   [](const cmd::RoutineRun& c) {
                       const auto routine = routine_from_reply(
                           call_app(Request{request::RunRoutine{{c.args.routine, session_from_env()}}}));
                       note("\"{}\" runs within 30 seconds, in a session of its own.\n", routine.name);
                   },
               },
               command);
}

}  // namespace

double hue_from_colour(std::string_view colour) {
    const std::string wanted = lower_case(trim_unicode_whitespace(colour));
    for (const auto& [name, hue] : colours) {
        if (wanted == name) return hue;
    }
    if (const auto number = read_float(wanted)) return *number;
    std::string names;
    for (const auto& [name, hue] : colours) names += (names.empty() ? "" : ", ") + std::string(name);
    // The message quotes the trimmed, lowered word, so " Mauve" is reported as "mauve".
    throw Error(fmt::format("no colour {} — try {}, or a hue in degrees", debug_quoted(wanted), names));
}

std::string next_run_text(const RoutineSummary& routine) {
    return routine.next_run ? fmt::format("Next run {}.", *routine.next_run) : std::string();
}

std::string bot_rows(const BotSummary& bot) {
    // A bot without a session shows "-", padded to the same 36 columns so that the names still
    // line up.
    std::string rows = fmt::format("{}  {:<36}  {}{}\n", bot.id, bot.session_id.value_or("-"),
                                   one_line(stdout, bot.name), bot.working ? "  (working)" : "");
    rows += fmt::format("    role: {}\n", one_line(stdout, bot.role.value_or("none written yet")));
    // Branch and working state each bring their own leading comma, so a missing one leaves no gap:
    // "in app, feat, working" shrinks to "in app".
    for (const auto& task : bot.tasks) {
        rows += fmt::format("    task: \"{}\" ({}) in {}{}{}\n", one_line(stdout, task.title),
                            task.session_id, project_name(task.project_path),
                            task.branch ? ", " + *task.branch : "", task.working ? ", working" : "");
    }
    return rows;
}

std::string routine_rows(const RoutineSummary& routine) {
    // Being paused hides the next run even when the routine has one.
    const std::string state =
        routine.paused ? std::string("paused") : fmt::format("next {}", routine.next_run.value_or("-"));
    std::string rows = fmt::format("{}  {:<22}  {}  ({}, bot {})", routine.id, routine.schedule,
                                   one_line(stdout, routine.name), state, routine.bot);
    // The optional lines start with a line feed instead of ending with one, and the return adds
    // the last; the text therefore ends in a single line feed whichever lines are present.
    if (routine.check) rows += fmt::format("\n    check: {}", *routine.check);
    if (routine.last_result) {
        rows += fmt::format("\n    last: {} ({})", *routine.last_result, routine.last_run.value_or("-"));
    }
    return rows + "\n";
}

// Takes the command by value so that the routine handler, the one with a non-const parameter, can
// move its nested subcommand out.
void run_bot(BotSubcommand command) {
    std::visit(overloaded{
                   [](const cmd::BotNew& c) { run_new(c.args); },
                   [](const cmd::BotLs& c) { run_ls(c.args); },
                   [](const cmd::BotSend& c) { run_send(c.args); },
                   [](const cmd::BotRename& c) {
                       const auto bot =
                           bot_from_reply(call_app(Request{request::RenameBot{c.args.bot, c.args.name}}));
                       note("Renamed it \"{}\".\n", bot.name);
                   },
                   [](const cmd::BotRm& c) {
                       const auto bot = bot_from_reply(call_app(Request{request::RemoveBot{c.args.bot}}));
                       note("Deleted \"{}\".\n", bot.name);
                   },
                   [](cmd::BotRoutine& c) { run_routine(std::move(c.sub)); },
               },
               command);
}

}  // namespace cli
