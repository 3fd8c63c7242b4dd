/*
 * Declares the arguments and subcommands of `issue`, `draft` and `bot`, including the nested `bot
 * routine` group. The three public builders take a definition that already has its name and help
 * text, mark it as a group, add subcommands and hand it back. Small helpers return argument lists
 * that several subcommands share, so changing one changes each command that uses it. Nothing here
 * runs a command: it only describes what the parser accepts and help prints.
 */
#include "cli/command_line/cli_command.h"
#include "cli/command_line/tree.h"
#include "cli/command_line/tree_parts.h"

namespace cli {
namespace tree {
namespace {

// Shared by the `ls` subcommands of routine, draft and bot, so their --json help reads alike.
constexpr const char* json_help = "One JSON array, for reading with a program";

// The value name replaces a plain placeholder in help, since the value may be a session id or a
// git ref. This --base has no `from` alias, unlike the one `session new` declares for itself.
ArgDef base_ref(const char* help) {
    return option("base").set_value_name("SESSION|REF").with_help(help);
}

// One set for both link and unlink, so an option added here appears on both. The issues are a
// required positional that takes several words: `vorn issue link ZEM-53 owner/repo#12` gives two
// issues. That is why the session comes in by name with --session; as another bare word it could
// not be told from an issue.
std::vector<ArgDef> issue_link_args() {
    return arg_set(
        positional("session_and_issues", "ISSUE")
            .set_required()
            .set_multiple()
            .with_help("Issue identifiers, like ZEM-53 or owner/repo#12"),
        option("session").with_help(
            "The session to tag, as printed by `vorn session ls`. Defaults to the session running this command"),
        option("title").with_help("The issue's title, so the tag reads as more than an identifier"),
        option("url").with_help("The issue's web address, so the tag becomes a link"));
}

// Used by both `draft rm` and `draft start`, which need one draft id and nothing else.
std::vector<ArgDef> draft_ref() {
    return arg_set(
        positional("id", "ID").set_required().with_help("The draft, as printed by `vorn draft ls`"));
}

std::vector<ArgDef> bot_arg() {
    return arg_set(positional("bot", "BOT").set_required().with_help("The bot's name or id"));
}

// Shared by pause, resume, rm and run. Each call returns a fresh list, so the subcommands do not
// share argument objects.
std::vector<ArgDef> routine_arg() {
    return arg_set(
        positional("routine", "ROUTINE").set_required().with_help("The routine's id, or its name"));
}

// Takes no definition, unlike the public builders, because `routine` sits under `bot` and has no
// row in the top-level table. It therefore creates its own name and help text before adding
// subcommands.
CommandDef routine_command() {
    const char* about = "Scheduled checks a bot runs on itself, which the user can see and stop";
    CommandDef routine = command("routine", about);
    routine.group();
    // The two positionals are matched in order, so a prompt of several words has to be quoted:
    // `vorn bot routine add "PR watch" "Look at open PRs" --every 30m` gives the name, then the
    // prompt. No value kind is set on --every, --at or --days, so the formats in their help are
    // guidance to the reader and are not enforced by this declaration.
    routine.add(
        command(
            "add",
            "Make a routine: a prompt Vorn sends this bot on a schedule. The user sees it under Routines in the bot's More tab and can turn it off or delete it")
            .add_args(arg_set(
                positional("name", "NAME")
                    .set_required()
                    .with_help("A short name the user will recognise, like \"PR watch\""),
                positional("prompt", "PROMPT")
                    .set_required()
                    .with_help(
                        "What to do each run. Write it to be read cold: it arrives with no context but your memory and notes"),
                option("every").with_help("Run every interval: 30m, 2h, 1d. At least 5m"),
                option("at").with_help("Run at a local time: 09:00, 9am, 5:30pm"),
                option("days").with_help(
                    "With --at: weekdays, weekends, daily, or mon,wed,fri. Daily without it"),
                option("check").with_help(
                    "A shell command run in the bot's folder first. You are woken only when its output differs from the last run, so print only what matters, and nothing that changes every time (no timestamps)"),
                option("bot").with_help("The bot's name or id. The calling bot's own without it"))));
    // Here --bot has a wider fallback than on `add`: its help promises all routines when no bot is
    // calling, so the two help texts are kept apart.
    routine.add(command("ls", "List this bot's routines, with next run and last result")
                    .add_args(arg_set(option("bot").with_help(
                                          "The bot's name or id. The calling bot's own without it, else all"),
                                      flag("json").with_help(json_help))));
    routine.add(command("pause", "Stop a routine running until it is resumed").add_args(routine_arg()));
    routine.add(command("resume", "Start a paused routine again, counting from now").add_args(routine_arg()));
    routine.add(command("rm", "Delete a routine").add_args(routine_arg()));
    routine.add(command("run", "Run a routine on the next tick, whatever its schedule, to try it")
                    .add_args(routine_arg()));
    return routine;
}

}  // namespace

// As a group it needs a subcommand after it; the issue arguments belong to link and unlink, not to
// `issue` itself.
CommandDef issue_command(CommandDef issue) {
    issue.group();
    issue.add(command("link", "Tag a session with one or more issues").add_args(issue_link_args()));
    issue.add(command("unlink", "Remove issues from a session. The issues themselves are untouched")
                  .add_args(issue_link_args()));
    return issue;
}

CommandDef draft_command(CommandDef draft) {
    draft.group();
    // Only the prompt is required. The other options describe the session the draft will become,
    // and those with a default say so in their help. Marking --project as a path gives it a value
    // kind the plain text options here do not have.
    draft.add(
        command("new", "Save a task for the user to start later. Nothing runs until it starts")
            .add_args(arg_set(
                positional("prompt", "PROMPT")
                    .set_required()
                    .with_help("The task. Write it for someone who has not read your conversation"),
                option("project")
                    .set_kind(ValueKind::path)
                    .with_help(
                        "Repo it will run in. Defaults to the calling session's project, or the git repo of the current directory"),
                option("model").with_help(
                    "A model alias the harness knows. Defaults to the calling session's"),
                option("effort").with_help("low, medium, high, xhigh, max or ultra"),
                option("harness").with_help("claude_code, codex, pi, fx, grok or opencode"),
                flag("fast").with_help("Run at the agent's faster tier once started"),
                base_ref(
                    "Base its worktree on existing work once started: a session id, a branch, or any git ref. Committed work only"))));
    // --all stays declared although listing every project is already the default: without it,
    // scripts that still pass the flag would be turned away as using an unknown option. Hiding it
    // keeps it out of help. To narrow the list, a caller passes --project.
    draft.add(command("ls", "List saved drafts")
                  .add_args(arg_set(flag("all").set_hidden().with_help(
                                        "Every project, which is the default now; kept so older scripts run"),
                                    flag("json").with_help(json_help),
                                    option("project")
                                        .set_kind(ValueKind::path)
                                        .with_help("Only this repo's drafts. Defaults to every draft"))));
    draft.add(command("rm", "Delete a draft").add_args(draft_ref()));
    draft.add(command("start", "Start a draft as a session. It leaves the draft list").add_args(draft_ref()));
    return draft;
}

CommandDef bot_command(CommandDef bot) {
    bot.group();
    // The name is the one required word. --colour also answers to --color through its alias, so
    // both spellings fill the same argument.
    bot.add(
        command("new", "Make a bot: one long-lived chat with instructions and memory of its own")
            .add_args(arg_set(
                positional("name", "NAME").set_required(),
                option("shape").with_help(
                    "Its face: round, organic, boxy, capsule, nub, cloud, hexagon, sun or triangle. Picked at random without it"),
                option("colour").alias("color").with_help(
                    "Its colour: red, orange, amber, green, teal, blue, purple, pink, or a hue in degrees. Picked at random without it"))));
    bot.add(command("ls", "List bots: each one's chat, role, whether it is working, and its open tasks")
                .add_args(arg_set(flag("json").with_help(json_help))));
    // The bot comes first and the message second, as in `vorn bot send scout "Check the build"
    // --ask`. --ask is a flag with no value, so its absence means that no reply is wanted.
    bot.add(
        command("send", "Message a bot. It lands in the bot's chat; with --ask its answer comes back to you")
            .add_args(arg_set(
                positional("bot", "BOT")
                    .set_required()
                    .with_help("The bot's name or id, as `vorn bot ls` prints them"),
                positional("prompt", "PROMPT")
                    .set_required()
                    .with_help("The message. Write it for someone who cannot see your conversation"),
                flag("ask").with_help(
                    "Wants an answer: Vorn passes the bot's reply back to your chat when its turn ends. Without it nothing comes back on its own"))));
    // Spelled out instead of using bot_arg(), because that helper returns a finished list of one
    // and rename needs a second positional, the new name, after it.
    bot.add(command("rename", "Rename a bot")
                .add_args(arg_set(positional("bot", "BOT").set_required().with_help("The bot's name or id"),
                                  positional("name", "NAME").set_required())));
    bot.add(command("rm", "Delete a bot: its chat is settled and its folder deleted").add_args(bot_arg()));
    // Adds a third level, so the words read `vorn bot routine add`. The routine group arrives
    // complete with its own subcommands.
    bot.add(routine_command());
    return bot;
}

}  // namespace tree
}  // namespace cli
