/*
 * Declares the `session` group and the argument sets for starting, listing and messaging sessions.
 * Those three sets are public because the top-level `new`, `ls` and `send` use them too, and
 * `share ls` takes the listing set. The subcommands that act on one existing session get their
 * first argument from session_id(), so they agree on its id, and only its help text varies.
 * Definitions are built and returned by value, with no state kept between calls.
 */
#include "cli/command_line/cli_command.h"
#include "cli/command_line/tree_parts.h"

namespace cli::tree {
namespace {

constexpr const char* session_help = "The session, as printed by `vorn session ls`";
// A task is looked up in the same listing as a session and fills the same session_id argument;
// only the noun in the help differs. Used by attach and need.
constexpr const char* task_help = "The task, as printed by `vorn session ls`";

// The default covers most callers, and passing task_help changes the wording without changing the
// id under which the value is found.
ArgDef session_id(const char* help = session_help) {
    return positional("session_id", "SESSION_ID").set_required().with_help(help);
}

// For subcommands that need a session and nothing more, such as stop and detach. Those with
// further arguments call session_id() inside their own set instead.
std::vector<ArgDef> session_arg() {
    return arg_set(session_id());
}

}  // namespace

// Used by both `session new` and the older `vorn new`, so an edit here reaches both. Only the
// prompt is required. --no-worktree conflicts with --base because a run in the folder as it is has
// no worktree to base on anything. The conflict names the other argument by its id, `base`, which
// is declared further down; renaming that id means changing it here too. The `from` alias is
// another spelling of the same argument. For --issue the id is the plural `issues` while the flag
// is singular, since it is repeated: `--issue ZEM-53 --issue ZEM-54` gives two.
std::vector<ArgDef> new_args() {
    return arg_set(
        positional("prompt", "PROMPT")
            .set_required()
            .with_help(
                "What the session should work on. Write it for someone who has not read your conversation — the new session inherits no context"),
        option("project")
            .set_kind(ValueKind::path)
            .with_help(
                "Repo to run in. Defaults to the calling session's project, or the git repo of the current directory. With --no-worktree, any folder; `~` is the home folder of the machine that runs it"),
        flag("no_worktree")
            .conflicts("base")
            .with_help(
                "Run in the project folder as it is, with no worktree or branch: the repo's own checkout, or a folder that is no repo. For work that changes no repo, such as setting up a machine or research"),
        option("model").with_help(
            "A model alias the harness knows, like opus or sonnet on claude_code. Defaults to the calling session's model"),
        option("effort").with_help(
            "low, medium, high, xhigh, max or ultra. Defaults to the calling session's effort, then the model's own"),
        option("harness").with_help("Which agent runs it: claude_code, codex, pi, fx, grok or opencode"),
        option("base")
            .set_value_name("SESSION|REF")
            .alias("from")
            .with_help(
                "Base the new session's worktree on existing work: a session id, a branch, or any git ref. A branch is worked on by its own name, fetched first; a session or other ref gets a branch of its own. Committed work only. Defaults to origin/<default>"),
        option("title").with_help("The session's title. Without it one is generated from the prompt"),
        option("issues").set_long("issue").set_value_name("ISSUE").set_multiple().with_help(
            "The issue this work is against, like ZEM-53. Repeat for several"),
        flag("fast").with_help(
            "Run at the agent's faster tier, which costs more usage. Defaults to the calling session's setting when the agent is the same"),
        flag("hidden").with_help(
            "Keep the session out of the sidebar. It shows only in the calling session's crew, where the user can still open it or show it in the sidebar. Needs a calling session"));
}

// Shared by `session ls`, the older `vorn ls` and `share ls`. A wording or option that suits only
// sessions would also show up in the list of links.
std::vector<ArgDef> ls_args() {
    return arg_set(
        flag("all").with_help("Every project, not just this one"),
        flag("json").with_help("One JSON array, for reading with a program"),
        option("project")
            .set_kind(ValueKind::path)
            .with_help(
                "Repo to list. Defaults to the calling session's project, or the git repo of the current directory"));
}

// The session comes first and the message second, and both are required. A message with spaces has
// to be quoted to arrive as one word. The session argument has the same id as session_id() gives,
// with its own help.
std::vector<ArgDef> send_args() {
    return arg_set(positional("session_id", "SESSION_ID")
                       .set_required()
                       .with_help("The session to send to, as printed by `vorn session ls`"),
                   positional("prompt", "PROMPT")
                       .set_required()
                       .with_help("The message. Write it for someone who cannot see your conversation"));
}

CommandDef session_command(CommandDef session) {
    session.group();
    session.add(command("new", "Start a new session working on a prompt").add_args(new_args()));
    session.add(command("ls", "List sessions").add_args(ls_args()));
    session.add(command("send", "Send a message into a session that already exists").add_args(send_args()));
    // Both words are required, so leaving out the title is an error and not a way to clear it.
    session.add(command("rename", "Rename a session. Its title stays yours: no generated one replaces it")
                    .add_args(arg_set(session_id(), positional("title", "TITLE").set_required())));
    // The model is optional so that three uses share one command: `model ID opus` switches the
    // model, `model ID --effort high` changes only the effort, and `model ID` alone prints the
    // current setting. Making the positional required would break the last two.
    session.add(
        command(
            "model",
            "Switch a session's model or effort, like its composer's model picker. Takes effect from its next turn, without stopping one that is running. Without a model or --effort, prints what it runs on")
            .add_args(arg_set(
                session_id(),
                positional("model", "MODEL")
                    .with_help(
                        "A model alias, like fable, opus or sonnet on claude_code. Another agent's model moves the session to that agent. Without it the model stays and only --effort moves"),
                option("effort").with_help(
                    "low, medium, high, xhigh, max or ultra, where the model has it. Without it the session keeps its level if the new model has it, else takes the model's own"))));
    session.add(
        command("stop", "Stop the turn a session is running, like its Stop button").add_args(session_arg()));
    // Deleting the worktree is a separate flag, off unless given, because it discards uncommitted
    // and unpushed work. A plain settle leaves the worktree in place.
    session.add(
        command("settle", "Settle a finished session: it stops, and leaves the active list")
            .add_args(arg_set(
                session_id(),
                flag("delete_worktree")
                    .with_help(
                        "Delete its worktree and branch too, whatever they hold — uncommitted and unpushed work included. Without it the worktree stays"))));
    // Takes the same single session argument as stop; undoing a settle has no options.
    session.add(
        command("unsettle", "Bring a settled session back to the active list").add_args(session_arg()));
    session.add(command("set-aside", "Sink a session to the bottom of the sidebar: started, not wanted now")
                    .add_args(session_arg()));
    session.add(command("unset-aside", "Take a session out of set-aside").add_args(session_arg()));
    session.add(
        command(
            "detach",
            "Take a task out of the session that started it, like the sidebar's Detach from parent: it stands on its own in the sidebar, shown even if it ran hidden, and reports back to nobody. `attach` hands it to a bot")
            .add_args(session_arg()));
    // The bot is a required option, not a second positional, so the call names which value is
    // which: `vorn session attach ID --bot scout`. Leaving --bot out is a usage error, since there
    // would be nobody to hand the task to.
    session.add(
        command(
            "attach",
            "Hand a task to a bot, like the sidebar's Attach to bot: it leaves the sidebar for the bot's Tasks, the bot is told where it stands, and its reports go to the bot after every turn. Detach undoes it")
            .add_args(
                arg_set(session_id(task_help), option("bot").set_required().with_help(
                                                   "The bot, by name or id, as `vorn bot ls` prints it"))));
    session.add(
        command(
            "merge-card",
            "Post a card in this session's chat for a task's open pull request, so the user can merge it from the chat")
            .add_args(session_arg()));
    // Acts on a repository and not on a session, so it takes no session id. The repository is one
    // word and the numbers take the words after it: `issue-card owner/name 12 15 #18` gives one
    // repository and three issues, kept in that order for the card. The issue_number kind covers
    // both the bare and the # form.
    session.add(
        command(
            "issue-card",
            "Post a card in this session's chat showing GitHub issues, one or several. The user opens each in Vorn, or presses Work on it, which tells you to start on that issue")
            .add_args(
                arg_set(positional("repo", "REPO").set_required().with_help("The repository, as owner/name"),
                        positional("numbers", "NUMBERS")
                            .set_required()
                            .set_multiple()
                            .set_kind(ValueKind::issue_number)
                            .with_help("Issue numbers, in the order to list them: 12 15 #18"))));
    // The text is left optional on purpose: `need ID` with nothing after it clears the line, while
    // `need ID "Pick a name"` sets it. Marking it required would remove the way to clear it by
    // hand.
    session.add(
        command(
            "need",
            "Say in one line what a stalled task needs from the user, for the \"Waiting on you\" card in this bot's chat. Cleared when the task moves; no text clears it now")
            .add_args(arg_set(
                session_id(task_help),
                positional("need", "NEED")
                    .with_help(
                        "What it needs, imperative and short: \"Pick: keep or drop the rename button\""))));
    // The argument has no value kind, so this declaration does not limit it to the listed symbols
    // and words; the help is where the choices are named. It takes no session id, since it
    // concerns the newest message in the bot's own chat.
    session.add(
        command(
            "react",
            "React to the user's newest message in this bot's chat instead of replying: 👍 got it, 👀 looking into it, ✅ done, 🎉 celebrate, ❤️ thanks, 😂 funny, 😢 sorry to hear. End the turn with no text after it")
            .add_args(arg_set(
                positional("emoji", "EMOJI")
                    .set_required()
                    .with_help(
                        "👀 ✅ 🎉 👍 👎 ❤️ 😂 😢, or its word: seen, done, celebrate, like, dislike, love, laugh, sad"))));
    return session;
}

}  // namespace cli::tree
