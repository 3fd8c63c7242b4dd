#pragma once

// The tools a machine needs to run Vorn sessions: how each is found, installed and signed in to.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli::setup {

struct Tool {
    std::string id;       // what --tools names
    std::string label;    // what the screen shows
    std::string program;  // whose presence counts as installed; empty for `browser`
};

// git, gh, the six agents, then the Linux-only browser libraries and ffmpeg.
const std::vector<Tool>& tool_list();
const Tool* find_tool(std::string_view id);

// The first executable regular file of that name on PATH (an empty element is the current folder; an
// unset PATH is one empty element), then in the user's tool folders.
std::optional<std::string> find_program(const std::string& name);
bool tool_installed(const Tool& tool);
// Runs the program with nothing in and nothing out: true when it exits with 0.
bool command_succeeds(const std::string& program, const std::vector<std::string>& args);

struct InstallOutcome {
    enum class Kind { done, failed, needs_admin };
    Kind kind = Kind::done;
    std::string text;  // the failure's message, or the command to run by hand

    bool operator==(const InstallOutcome&) const = default;
};

// `sh -c command` on the tool's output, reading `input_fd` (the terminal, or -1 for the null device).
InstallOutcome run_shell(const std::string& command, int input_fd);
// As root, or through password-free sudo; else the sudo command line for the user to run.
InstallOutcome run_shell_as_admin(const std::string& command, int input_fd);

// The shell command that installs an agent from its maker's script, fetched over HTTPS alone.
std::string agent_install_command(const Tool& tool);
// Installs one tool.
InstallOutcome install(const Tool& tool, int input_fd);

// The command that signs in to an agent found at `program`, or nothing when it is signed in already or
// needs none.
std::optional<std::string> sign_in_command(const Tool& tool, const std::string& program);
// pi's version (as `pi --version` prints it) is newer than 1.5.0.
bool pi_newer_than_1_5_0(std::string_view version);

}  // namespace cli::setup
