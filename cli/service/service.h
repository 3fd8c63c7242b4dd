#pragma once

// The background server on this machine: vorn-serve, found beside the running `vorn`, run by systemd's
// user manager as the unit `vorn-serve.service`, checked, stopped, run in the foreground, and its public
// address (the tunnel) switched on and off through the desktop app.
//
// Every operation throws `Error` with the text the user sees after "vorn: ".

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli::service {

// What the operations take from outside, in one place so that tests can stand in for each.
struct Settings {
    // The service manager's command-line program, looked up through PATH.
    std::string systemctl = "systemctl";
    // Waits between checks (after a start, between reads of tunnel-url). Tests record instead.
    std::function<void(std::chrono::milliseconds)> sleep;
    // The running executable's path; the system's record of it when empty.
    std::string executable;
};
Settings& settings();

// The grey bar that joins the steps of server output.
inline constexpr const char* grey_bar = "\x1b[90m\xe2\x94\x82\x1b[0m";
inline constexpr const char* dim = "\x1b[2m";
inline constexpr const char* reset = "\x1b[0m";

// The address of the install script (the build setting VORN_INSTALL_SCRIPT_URL), named where vorn-serve
// is missing and run by `vorn update`.
inline constexpr const char* install_script_address = VORN_INSTALL_SCRIPT_URL;

// VORN_HOME is set and not empty.
bool vorn_home_is_set();
// $VORN_HOME as it is, else ~/.vorn.
std::string vorn_home();
// The running `vorn` binary's path.
std::string executable_path();
// The desktop app runs this machine's server: its own user unit or its desktop entry is installed.
bool app_runs_server();
// "the Vorn app runs this machine's server" when it does and VORN_HOME does not point elsewhere.
std::optional<std::string> app_server_refusal();
// vorn-serve beside the running binary.
std::string find_serve_program();
// The user unit folder: $XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user.
std::string unit_folder();
// The unit file's path in it.
std::string unit_path();
// Folders under the home folder where agents' installers put their programs, in search order; empty
// without a home folder.
std::vector<std::string> user_tool_dirs();

// What systemctl answered: ok when it exited with 0; its standard output then, else its standard error,
// trimmed. Throws when the manager cannot be reached at all, pointing to `vorn server run`.
struct SystemctlOutcome {
    bool ok = false;
    std::string text;
};
SystemctlOutcome systemctl(const std::vector<std::string>& args);

// The unit as the manager sees it.
struct UnitState {
    std::string load_state;    // "loaded", "not-found", ...
    std::string active_state;  // "active", "activating", "inactive", "failed", ...
    std::optional<std::string> pid;

    // The manager holds the server: running, starting, or waiting to restart it.
    bool held() const;
};
UnitState unit_state();
std::optional<std::string> server_pid();

// The command line that restarts the background server.
std::string restart_command();

// Writes the unit, has the manager load and start it, and checks that it stayed up. Gives the text to
// show on success.
std::string install_and_start();

enum class ServiceAction : std::uint8_t { tunnel_on = 0, tunnel_off = 1, start = 2, status = 3, stop = 4 };
void run_service_action(ServiceAction action);

std::string read_server_token();
// The trimmed content of tunnel-url, when it is there and not empty. Where the server that runs now can
// be seen (the unit's process, or the one `vorn server run` became), a file older than that server is
// left from an earlier run and gives nothing. Needs no user manager.
std::optional<std::string> read_tunnel_url();
// Where `vorn server run` leaves the id of the process that becomes vorn-serve.
std::string foreground_pid_path();
// That id, while the process it names is the one that wrote it.
std::optional<std::string> foreground_pid();
std::string tunnel_text(const std::string& address);
// Asks this machine's desktop app to turn the public address on or off.
void switch_remote_access(bool on);
// Replaces this process by vorn-serve with `args`.
[[noreturn]] void run_in_foreground(const std::vector<std::string>& args);

std::optional<std::filesystem::file_time_type> modified_time(const std::string& path);
// The trimmed standard output of a program that succeeded with some output, else nothing.
std::optional<std::string> command_output(const std::string& program, const std::vector<std::string>& args);

}  // namespace cli::service
