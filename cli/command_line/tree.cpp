/*
 * Builds the root `vorn` command and hangs the top-level commands under it from one table. Each
 * row gives a name, help text, hidden mark and builder; named() turns the first three into a
 * definition and the builder adds the arguments and subcommands. build_cli() runs the builders at
 * once, while build_cli_outline() stores them for later. Both start from root_command() and walk
 * the table in the same order, so a new command needs one row and both trees get it.
 */
#include "cli/command_line/tree.h"

#include "cli/command_line/cli_command.h"
#include "cli/command_line/tree_parts.h"

namespace cli {
namespace {

// Shares its argument set with `session new`, so the older spelling accepts whatever the newer one
// does.
CommandDef new_command(CommandDef new_) {
    return std::move(new_).add_args(tree::new_args());
}

CommandDef ls_command(CommandDef ls) {
    return std::move(ls).add_args(tree::ls_args());
}

CommandDef send_command(CommandDef send) {
    return std::move(send).add_args(tree::send_args());
}

// Login and logout take no arguments of their own, but their rows still need a builder:
// build_cli() calls the pointer without a null check.
CommandDef no_more(CommandDef command) {
    return command;
}

// The top-level commands, in the order help lists them and main dispatches them.
struct TopLevel {
    std::string_view name;
    // Empty for the older spellings at the end of the table; `upload` is hidden too but keeps its
    // text.
    const char* about;
    bool hidden;
    // A plain function pointer, which keeps the table constexpr and lets the outline store it
    // uncalled.
    CommandDef (*build)(CommandDef);
};
constexpr TopLevel top_level[] = {
    {cmd::Session::name, "Start, list and message sessions, and settle or rename them", false,
     tree::session_command},
    {cmd::Issue::name, "Tag a session with the issue its work is against", false, tree::issue_command},
    {cmd::Draft::name, "Save tasks for later, list them, and start or remove them", false,
     tree::draft_command},
    {cmd::Bot::name, "Make, list, message, rename and delete bots", false, tree::bot_command},
    {cmd::Browser::name, "Drive this session's browser: open pages, read them, click and type", false,
     tree::browser_command},
    {cmd::Video::name, "Put a video where this session's chat plays it", false, tree::video_command},
    {cmd::Image::name, "Put a screenshot where this session's chat shows it", false, tree::image_command},
    {cmd::Share::name,
     "Publish one of this session's dev servers as a public link, list the live ones, or stop one", false,
     tree::share_command},
    {cmd::Upload::name,
     "Upload screenshots or recordings for a Vorn pull request and print a markdown line for each. For Vorn contributors only. Signs in with `gh auth token` or GITHUB_TOKEN",
     true, tree::upload_command},
    {cmd::Machine::name, "The machines this one reaches: add, list, rename, connect, remove", false,
     tree::machine_command},
    {cmd::Server::name, "This machine's Vorn server: install, start, stop, run in the foreground", false,
     tree::server_command},
    {cmd::Login::name, "Link this machine's Vorn server to an org at vorn.dev", false, no_more},
    {cmd::Logout::name, "Unlink this machine's Vorn server from its org", false, no_more},
    {cmd::Update::name, "Upgrade this binary to the newest release", false, tree::update_command},
    {cmd::Skill::name, "Manage the skill that documents this CLI", false, tree::skill_command},
    {cmd::Completion::name, "Print a completion script for a shell: bash, zsh, fish, elvish or powershell",
     false, tree::completion_command},
    // Older spellings: they parse, but help no longer lists them.
    {cmd::New::name, "", true, new_command},
    {cmd::Ls::name, "", true, ls_command},
    {cmd::Send::name, "", true, send_command},
    {cmd::Setup::name, "", true, tree::setup_command},
    {cmd::Serve::name, "", true, tree::serve_command},
    {cmd::Service::name, "", true, tree::service_command},
    {cmd::Tunnel::name, "", true, tree::tunnel_command},
};

// Sets what must be known before the builder runs. A hidden mark set only inside a builder would
// be absent from the outline.
CommandDef named(const TopLevel& entry) {
    CommandDef def = command(entry.name, entry.about);
    def.hidden = entry.hidden;
    return def;
}

CommandDef root_command() {
    CommandDef root = command("vorn", "Run and manage Vorn sessions.");
    root.long_about =
        "Run and manage Vorn sessions.\n\n"
        "Vorn runs coding agents in parallel, one session per piece of work. This creates those sessions from the command line, so an agent in one session can fan work out into several.\n\n"
        "Requires the Vorn app to be running.";
    root.version = std::string(vorn_version);
    root.group();
    // Declared once on the root and marked global, so that the table's builders need not each add
    // --machine.
    root.args.push_back(option("machine").set_value_name("NAME").set_global().with_help(
        "Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own"));
    // Sized from the table, so adding the commands does not regrow the list and a new row needs no
    // change here.
    root.subcommands.reserve(std::size(top_level));
    return root;
}

}  // namespace

CommandDef build_cli() {
    CommandDef root = root_command();
    for (const auto& entry : top_level) root.add(entry.build(named(entry)));
    return root;
}

CommandDef build_cli_outline() {
    CommandDef root = root_command();
    for (const auto& entry : top_level) {
        CommandDef outline = named(entry);
        // Assigns the pointer rather than calling it, so no arguments or subcommands are made
        // here.
        outline.unbuilt = entry.build;
        root.add(std::move(outline));
    }
    return root;
}

}  // namespace cli
