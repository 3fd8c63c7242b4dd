/*
 * Runs the `vorn machine` subcommands by turning parsed arguments into requests for the desktop
 * app and its replies into text. `run_machine` picks the handler for the parsed alternative; a
 * handler asks the app through `ask_app`, directly or by way of `server_from_call`, and words its
 * message from the reply rather than from the arguments. Adding a machine does more beforehand:
 * the kind of address decides whether a token is needed, and that token is read and checked before
 * the request goes out. Failures leave as `Error`, so no confirmation is printed after one.
 */
#include "cli/commands/machine_commands.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>

#include "cli/commands/helpers.h"
#include "cli/commands/output.h"
#include "cli/commands/overloaded.h"
#include "cli/support/file_descriptor.h"
#include "cli/support/json_record.h"
#include "cli/support/json_writer.h"
#include "cli/support/os_error.h"
#include "cli/support/terminal.h"
#include "cli/support/utf8.h"

namespace cli {
namespace {

// A case-sensitive test of the prefix alone: what follows the scheme is not checked. `run_add`
// treats an address that matches none of the four as an SSH login, which takes no token here.
bool is_server_address(std::string_view address) {
    for (const char* scheme : {"ws://", "wss://", "http://", "https://"}) {
        if (address.starts_with(scheme)) return true;
    }
    return false;
}

std::string join(const std::vector<std::string>& words, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) joined += separator;
        joined += words[i];
    }
    return joined;
}

// A token is a few dozen bytes: what is far longer is some other file (or a device without end), read no
// further than this.
constexpr std::size_t max_token_bytes = 16 * 1024;
const char* const token_too_long = "longer than any token (16 KiB at most)";

// The whole content of the token file as it is, line ends included.
std::string token_from_file(const Path& path) {
    // Builds the error without throwing it, so `throw` stays visible at each call. The reason is
    // an argument, so `errno` is turned into text before the message is formatted.
    auto failure = [&](const std::string& why) {
        return Error(fmt::format("could not read {}: {}", path.native(), why));
    };
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) throw failure(os_error_text(errno));
    std::string content;
    char buffer[4096];
    while (true) {
        const ssize_t count = read(file.get(), buffer, sizeof buffer);
        if (count > 0) {
            content.append(buffer, static_cast<std::size_t>(count));
            // Checked after every read, so an endless source stops the loop. A file of exactly
            // 16384 bytes passes; with full 4096-byte reads from `/dev/zero`, the fifth brings the
            // content to 20480 and throws.
            if (content.size() > max_token_bytes) throw failure(token_too_long);
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            throw failure(os_error_text(errno));
        }
    }
    // Checked once the content is complete, because a multi-byte character may be split between
    // two reads.
    if (!is_valid_utf8(content)) throw failure("stream did not contain valid UTF-8");
    return content;
}

// One line from standard input, the prompt first and echo off when it is a terminal.
std::string token_from_input() {
    std::string line;
    try {
        // The prompt goes to standard error, which keeps standard output free for results.
        line = read_secret_line(STDIN_FILENO, STDERR_FILENO, token_prompt, max_token_bytes);
    } catch (const Error& error) {
        // Puts the same opening before whatever stopped the read, so the user learns that the
        // token was at fault and not the connection.
        throw Error("could not read the token: " + error.message());
    }
    // The line feed that ends the line is part of `line` and counts towards the limit.
    if (line.size() > max_token_bytes)
        throw Error(std::string("could not read the token: ") + token_too_long);
    if (!is_valid_utf8(line)) throw Error("could not read the token: stream did not contain valid UTF-8");
    return line;
}

// The one reply that rm, rename, connect and disconnect take: the machine as it is now.
ServerSummary server_from_call(Request request) {
    return ask_app<response::Server>(std::move(request)).server;
}

void run_add(const args::machine::Add& args) {
    // The address may arrive as several words, as in `ssh -p 2222 user@host`; they become one
    // string with single spaces between them.
    const std::string address = join(args.address, " ");
    // Stays empty for an SSH login and is then sent as `null`. A server address always fills it,
    // if only with an empty string when the input was empty.
    std::optional<std::string> token;
    if (!is_server_address(address)) {
        // Refused before the file is opened, rather than dropping an option the user gave.
        if (args.token_file) {
            throw Error("--token-file is for a ws:// address; an SSH machine's token is read over the login");
        }
    } else {
        // Must come before the note and the request below: a token that can't be read or is not
        // valid throws here, with nothing sent to the app.
        token = args.token_file ? token_from_file(*args.token_file) : token_from_input();
    }
    note("Connecting to {}…\n", address);
    const auto reply =
        ask_app<response::Server>(Request{request::AddServer{args.name, address, std::move(token)}});
    note("Added {} ({}).\n", reply.server.name, reply.server.address);
}

void run_ls(const args::machine::ServerLs& args) {
    const auto servers = ask_app<response::Servers>(Request{request::ListServers{}}).servers;
    // Comes before the check for an empty list, so that `--json` prints `[]` for no machines and a
    // script can parse the output in every case.
    if (args.json) {
        print_json(to_json(servers));
        return;
    }
    if (servers.empty()) {
        note("No machines.\n");
        return;
    }
    for (const auto& server : servers) {
        std::string line = fmt::format("{}  {}  {}", server.name, server.address, server.status);
        // A connected machine may still carry the error of an earlier attempt, so the error is
        // shown only while the status is something else.
        if (server.error && server.status != "connected") line += fmt::format("  — {}", *server.error);
        out("{}\n", line);
    }
}

void run_rm(const args::machine::Named& args) {
    const ServerSummary server = server_from_call(Request{request::RemoveServer{args.name}});
    // The titles come with the reply to the remove request, so this warning reports on a removal
    // already made and does not ask for consent.
    if (!server.unfinished.empty()) {
        const std::size_t count = server.unfinished.size();
        std::string titles;
        for (const auto& title : server.unfinished) {
            if (!titles.empty()) titles += ", ";
            titles += fmt::format("\"{}\"", title);
        }
        note(
            "Warning: {} on {} still looked unfinished (running, waiting on you, or an unmerged PR): {}. Anything still running keeps running there.\n",
            count == 1 ? std::string("1 task") : fmt::format("{} tasks", count), server.name, titles);
    }
    note("Removed {}. Its tasks are cleared from this machine.\n", server.name);
}

void run_connect(const args::machine::Named& args) {
    const ServerSummary server = server_from_call(Request{request::SetServerOn{args.name, true}});
    // A reply means the app handled the request, not that the machine was reached, so the status
    // decides. Without an error text the status itself is the reason, as in `vps did not connect:
    // failed`.
    if (server.status != "connected") {
        throw Error(fmt::format("{} did not connect: {}", server.name, server.error.value_or(server.status)));
    }
    note("{} is connected.\n", server.name);
}

void run_share(const args::machine::Share& args) {
    const auto reply =
        ask_app<response::MachinesShared>(Request{request::ShareMachines{args.state == OnOff::on}});
    // Goes by the state the app reports, not the one asked for: `share on` answered with `on`
    // false prints that machines are not shared.
    if (!reply.on) {
        note("Machines are not shared.\n");
    } else if (reply.machines.empty()) {
        note("Sharing is on. There are no machines to share yet.\n");
    } else {
        note("Sharing {} with whoever holds this machine's token.\n", join(reply.machines, ", "));
    }
}

}  // namespace

void run_machine(MachineSubcommand command) {
    // `std::visit` compiles only if the visitor accepts every alternative, so a new subcommand
    // needs its own lambda here.
    std::visit(overloaded{
                   [](cmd::MachineAdd& c) { run_add(c.args); },
                   [](cmd::MachineLs& c) { run_ls(c.args); },
                   [](cmd::MachineRm& c) { run_rm(c.args); },
                   [](cmd::MachineRename& c) {
                       const ServerSummary server =
                           server_from_call(Request{request::RenameServer{c.args.name, c.args.new_name}});
                       note("Renamed it {}.\n", server.name);
                   },
                   [](cmd::MachineConnect& c) { run_connect(c.args); },
                   [](cmd::MachineDisconnect& c) {
                       const ServerSummary server =
                           server_from_call(Request{request::SetServerOn{c.args.name, false}});
                       note("{} is disconnected. `vorn machine connect {}` connects it again.\n", server.name,
                            server.name);
                   },
                   [](cmd::MachineShare& c) { run_share(c.args); },
               },
               command);
}

}  // namespace cli
