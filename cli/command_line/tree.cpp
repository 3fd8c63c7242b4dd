#include "cli/command_line/tree.h"

#include "cli/command_line/cli_command.h"
#include "cli/command_line/tree_parts.h"

namespace cli {

CommandDef build_cli() {
    CommandDef root = command("vorn", "Run and manage Vorn sessions.");
    root.long_about =
        "Run and manage Vorn sessions.\n\n"
        "Vorn runs coding agents in parallel, one session per piece of work. This creates those sessions from the command line, so an agent in one session can fan work out into several.\n\n"
        "Requires the Vorn app to be running.";
    root.version = std::string(vorn_version);
    root.group();
    root.args.push_back(option("machine").set_value_name("NAME").set_global().with_help(
        "Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`. A session id finds its machine on its own"));
    add_subcommands(root);
    return root;
}

void add_subcommands(CommandDef& root) {
    using namespace tree;
    root.add(session_command());
    root.add(issue_command());
    root.add(draft_command());

    CommandDef bot = command(cmd::Bot::name);
    bot.group();
    add_bot_commands(bot);
    bot.about = "Make, list, message, rename and delete bots";
    root.add(std::move(bot));

    root.add(browser_command());
    root.add(video_command());
    root.add(image_command());
    root.add(share_command());
    root.add(upload_command());
    root.add(machine_command());
    root.add(server_command());
    root.add(login_command());
    root.add(logout_command());
    root.add(update_command());
    root.add(skill_command());
    root.add(completion_command());
    // Older spellings: they parse, but help no longer lists them.
    root.add(command(cmd::New::name).add_args(new_args()).set_hidden());
    root.add(command(cmd::Ls::name).add_args(ls_args()).set_hidden());
    root.add(command(cmd::Send::name).add_args(send_args()).set_hidden());
    root.add(setup_command());
    root.add(serve_command());
    root.add(service_command());
    root.add(tunnel_command());
}

}  // namespace cli
