/*
 * Declares the commands for managing machines, running the server and looking after the binary
 * itself, with the older spellings `setup`, `serve`, `service` and `tunnel`. Each public builder
 * fills in the definition it receives and returns it. The older commands reuse the argument
 * helpers or help texts of the `server` subcommands, so the two spellings stay in step when a
 * shared piece is edited. One builder, for `server assistant`, makes its own definition because it
 * is nested.
 */
#include "cli/command_line/cli_command.h"
#include "cli/command_line/tree_parts.h"

namespace cli::tree {
namespace {

// Printed after the help of `machine add`, one command per line. The lines show the different
// forms ADDRESS can take, and one shows --token-file placed before the name.
constexpr const char* machine_add_examples =
    "vorn machine add vps deploy@203.0.113.10\n"
    "vorn machine add vps ssh -p 2222 deploy@203.0.113.10\n"
    "vorn machine add vps my-ssh-alias\n"
    "cat ~/.vorn/serve-token | vorn machine add here ws://127.0.0.1:7417\n"
    "vorn machine add --token-file token studio wss://studio.tunnel.example.net";

constexpr const char* server_start_about =
    "Run the server in the background, surviving logout and reboot. Only where the Vorn app is not installed";
// This and the next two texts are each used under both `server` and `service`, so wording has to
// suit both.
constexpr const char* status_about = "Show whether the server is running, and its tunnel address";
constexpr const char* stop_about = "Stop the server and remove it from the background";
constexpr const char* tunnel_about =
    "Keep a public address in front of the server, the same one across restarts, or take it down";

// Private to this source file through the unnamed namespace, so it does not clash with the
// function of the same name that builds top-level definitions. Used by rm, connect and disconnect.
std::vector<ArgDef> named() {
    return arg_set(positional("name", "NAME").set_required().with_help("The machine's name"));
}

// One required on or off word, shared by `machine share`, `server tunnel` and `service tunnel`.
std::vector<ArgDef> state_arg() {
    return arg_set(positional("state", "STATE").set_required().set_kind(ValueKind::on_off));
}

CommandDef assistant_command() {
    CommandDef assistant = command(
        "assistant",
        "Connect Grok, Claude or ChatGPT to this server over MCP, list the ones connected, or sign one out");
    assistant.group();
    // Set by hand because this command has no row in the top-level table, which is where other
    // hidden marks come from. It still parses as `vorn server assistant`.
    assistant.hidden = true;
    assistant.add(
        command(
            "add",
            "Print the MCP URL to add as a custom connector, and a one-time code its sign-in asks for. Turns on the public address if it is off")
            .add_args(
                arg_set(flag("read_only")
                            .with_help("Let it list and read sessions, never start, message or stop them"))));
    assistant.add(command("ls", "List the assistants signed in to this server"));
    assistant.add(command("revoke", "Sign an assistant out, by the id `ls` shows")
                      .add_args(arg_set(positional("id", "ID").set_required())));
    return assistant;
}

}  // namespace

// The option can be repeated and also splits on commas, so `--tools git,gh` and `--tools git
// --tools gh` both give git and gh. The alias lets --install stand for --tools.
std::vector<ArgDef> install_args() {
    return arg_set(option("tools").set_value_name("TOOL").alias("install").set_multiple().delimiter(',').with_help(
        "Install these without asking, which is how a run with no terminal installs anything: git, gh, claude_code, codex, pi, fx, grok, opencode, and on Linux browser and ffmpeg"));
}

// Takes everything that remains, including words that look like options: in `vorn server run
// --port 8000`, both --port and 8000 are kept for vorn-serve. An option of our own added beside it
// could not be told from one meant for the server once this argument has begun.
std::vector<ArgDef> run_args() {
    return arg_set(positional("args", "ARGS").rest().with_help("Passed to vorn-serve, such as --port"));
}

CommandDef machine_command(CommandDef machine) {
    machine.group();
    // ADDRESS takes the rest of the line, so an ssh command needs no quotes: `vorn machine add vps
    // ssh -p 2222 user@host` gives the name vps and the four words that follow as the address. For
    // the same reason --token-file has to come before the address, or it would become part of it.
    // Ids use underscores where the command line uses dashes, as token_file and --token-file show.
    machine.add(
        command(
            "add",
            "Add a machine this one can reach. It connects before it is saved, and its name must be one no other machine has")
            .add_args(arg_set(
                option("token_file")
                    .set_kind(ValueKind::path)
                    .with_help(
                        "For a ws:// address, a file holding the machine's token. Without it the token is read from stdin. There is no flag taking the token itself: one typed there lands in shell history and in `ps`"),
                positional("name", "NAME")
                    .set_required()
                    .with_help("What to call it, as `--machine` names it"),
                positional("address", "ADDRESS")
                    .set_required()
                    .rest()
                    .with_help(
                        "The line you log in with (`user@host`, `ssh -p 2222 user@host`, an alias from ~/.ssh/config), or a ws:// or wss:// address — the desktop app shows its own as its Remote access address")))
            .with_after_help(machine_add_examples));
    machine.add(command("ls", "List the machines this one reaches and whether each answers")
                    .add_args(arg_set(flag("json").with_help("One JSON array, for reading with a program"))));
    machine.add(
        command("rm", "Take a machine off the list, and its token with it. Its agents keep running there")
            .add_args(named()));
    // The new name is required but may be empty, which is how the host name comes back: `vorn
    // machine rename vps ""`. Leaving the word out is an error, so a forgotten name does not reset
    // anything.
    machine.add(
        command("rename", "Rename a machine. An empty name puts back its host")
            .add_args(arg_set(positional("name", "NAME").set_required().with_help("The machine's name"),
                              positional("new_name", "NEW_NAME").set_required())));
    machine.add(
        command(
            "connect",
            "Connect to a machine, or try again now on one that failed. Waits for the attempt and says how it went")
            .add_args(named()));
    machine.add(
        command(
            "disconnect",
            "Stop connecting to a machine. It stays on the list with its token, and its agents keep running there")
            .add_args(named()));
    machine.add(
        command(
            "share",
            "Let whoever holds this machine's token — your phone, another computer — reach every machine on its list through it, with no pairing of their own. Off until turned on")
            .add_args(state_arg()));
    return machine;
}

CommandDef server_command(CommandDef server) {
    server.group();
    server.add(
        command("install",
                "Install what this machine is missing to run Vorn, then start the server in the background")
            .add_args(install_args()));
    // Takes no arguments, unlike `server run`, which passes its words on to vorn-serve.
    server.add(command("start", server_start_about));
    server.add(command("run", "Run the server in this terminal. Only where the Vorn app is not installed")
                   .add_args(run_args()));
    server.add(command("stop", stop_about));
    server.add(command("status", status_about));
    server.add(command("tunnel", tunnel_about).add_args(state_arg()));
    server.add(command("pair", "Show a QR code the Vorn iPhone app scans to add this server"));
    server.add(assistant_command());
    return server;
}

// Not a group: both arguments are optional, so a bare `vorn update` is complete. --channel has its
// own value kind, while --force is a plain flag.
CommandDef update_command(CommandDef update) {
    return std::move(update).add_args(arg_set(
        flag("force").with_help(
            "Install the newest release even when it is the one already running. Reinstalls a damaged binary; `VORN_VERSION=<tag>` downgrades"),
        option("channel")
            .set_kind(ValueKind::channel)
            .with_help(
                "Which releases to take: `beta` also takes stable ones. Defaults to the channel this binary came from, so a beta install stays on beta")));
}

CommandDef skill_command(CommandDef skill) {
    skill.group();
    skill.add(command(
        "install",
        "Write the skill to ~/.claude/skills/vorn/, ~/.codex/skills/vorn/ and ~/.agents/skills/vorn/, where Claude Code, Codex and pi find it"));
    return skill;
}

CommandDef completion_command(CommandDef completion) {
    return std::move(completion)
        .add_args(arg_set(positional("shell", "SHELL").set_required().set_kind(ValueKind::shell)));
}

// The older spelling of `server install`, kept equal to it by using the same argument set.
CommandDef setup_command(CommandDef setup) {
    return std::move(setup).add_args(install_args());
}

// Likewise matches `server run`.
CommandDef serve_command(CommandDef serve) {
    return std::move(serve).add_args(run_args());
}

// Gives older names to some of the `server` subcommands. `uninstall` carries the help text of
// `server stop`, while `start` has a shorter text of its own.
CommandDef service_command(CommandDef service) {
    service.group();
    service.add(command("start", "Run the server in the background, surviving logout and reboot"));
    service.add(command("status", status_about));
    service.add(command("uninstall", stop_about));
    service.add(command("tunnel", tunnel_about).add_args(state_arg()));
    return service;
}

CommandDef tunnel_command(CommandDef tunnel) {
    // Built once per process: an absent --port parses exactly as `--port 7417`.
    static const std::string default_port = "7417";
    // This --port form differs from `server tunnel`, which takes on or off, so the two do not
    // share arguments. The static string lives as long as the process, so it stays valid whether
    // default_to copies it or refers to it.
    return std::move(tunnel).add_args(arg_set(option("port")
                                                  .set_kind(ValueKind::port)
                                                  .default_to(default_port)
                                                  .with_help("The port vorn-serve listens on")));
}

}  // namespace cli::tree
