#include "cli/service/service.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/app/client.h"
#include "cli/service/systemd_unit.h"
#include "cli/support/error.h"
#include "cli/support/home.h"
#include "cli/support/os_error.h"
#include "cli/support/process.h"
#include "cli/support/utf8.h"

namespace cli::service {
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds start_settle{1500};
constexpr std::chrono::milliseconds tunnel_poll{500};
constexpr int tunnel_up_tries = 240;   // two minutes
constexpr int tunnel_down_tries = 20;  // ten seconds

const char* no_home = "could not resolve your home directory";

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::string home_or_fail() {
    auto home = home_folder();
    if (!home) throw Error(no_home);
    return *home;
}

std::string trimmed_text(std::string_view bytes) {
    return std::string(trim_unicode_whitespace(utf8_lossy(bytes)));
}

void print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void wait_for(std::chrono::milliseconds time) {
    if (settings().sleep) {
        settings().sleep(time);
    } else {
        std::this_thread::sleep_for(time);
    }
}

// The folder made absolute against the current folder, "." components dropped.
std::string absolute_folder(const std::string& folder) {
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error);
    if (error || folder.empty()) {
        throw Error("could not resolve VORN_HOME: " + os_error_text(error ? error.value() : ENOENT));
    }
    fs::path cleaned;
    for (const auto& part : absolute) {
        if (part != ".") cleaned /= part;
    }
    std::string text = cleaned.string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool regular_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Read whole, or nothing when the file cannot be read.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return bytes.str();
}

// When the process `pid` started, to the second; nothing when /proc does not say.
std::optional<std::int64_t> process_start_seconds(const std::string& pid) {
    auto stat = read_file("/proc/" + pid + "/stat");
    auto system = read_file("/proc/stat");
    if (!stat || !system) return std::nullopt;
    // The command name (field 2) may hold blanks and parentheses: fields are counted after its last ")".
    const auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index != 22) continue;
        const auto boot = system->find("\nbtime ");
        if (boot == std::string::npos) return std::nullopt;
        const long long boot_seconds = std::atoll(system->c_str() + boot + 7);
        const long ticks = sysconf(_SC_CLK_TCK);
        if (ticks <= 0) return std::nullopt;
        return boot_seconds + std::atoll(field.c_str()) / ticks;
    }
    return std::nullopt;
}

bool is_socket(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Whether `systemctl --user` has a way to the user manager: its private socket or the session bus in
// XDG_RUNTIME_DIR, or a session bus named by DBUS_SESSION_BUS_ADDRESS. Without one, every call fails,
// whatever words systemd's version and language give that failure.
bool user_bus_present() {
    if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && runtime->front() == '/') {
        if (is_socket(*runtime + "/systemd/private") || is_socket(*runtime + "/bus")) return true;
    }
    if (auto address = env("DBUS_SESSION_BUS_ADDRESS")) {
        // Only a path can be looked at; an abstract socket or another transport may well be there.
        constexpr std::string_view path_key = "unix:path=";
        if (!address->starts_with(path_key)) return true;
        return is_socket(address->substr(path_key.size(), address->find(',') - path_key.size()));
    }
    return false;
}

std::string no_background_server(std::string_view reason) {
    return fmt::format(
        "the server cannot run in the background here: {}. Run it in the foreground instead, under tmux or screen to keep it running after you log out: vorn server run",
        reason);
}

std::string start_refused(const std::string& text) {
    return fmt::format(
        "systemd would not start the server: {}\n{}  It runs only while you are logged in here. To keep it running after you log out: loginctl enable-linger, or run it yourself under tmux: vorn server run",
        text, grey_bar);
}

}  // namespace

Settings& settings() {
    static Settings value;
    return value;
}

bool vorn_home_is_set() {
    return env("VORN_HOME").has_value();
}

std::string vorn_home() {
    if (auto home = env("VORN_HOME")) return *home;
    return join_path(home_or_fail(), ".vorn");
}

std::string executable_path() {
    if (!settings().executable.empty()) return settings().executable;
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (error) throw Error("could not find the running vorn binary: " + os_error_text(error.value()));
    return path.string();
}

std::string unit_folder() {
    // The manager ignores a relative XDG_CONFIG_HOME, and so do we.
    if (auto config = env("XDG_CONFIG_HOME"); config && config->front() == '/') {
        return join_path(*config, "systemd/user");
    }
    return join_path(home_or_fail(), ".config/systemd/user");
}

std::string unit_path() {
    return join_path(unit_folder(), unit_name);
}

bool app_runs_server() {
    std::vector<std::string> candidates;
    std::optional<std::string> folder;
    try {
        folder = unit_folder();
    } catch (const Error&) {
    }
    if (folder) candidates.push_back(join_path(*folder, "com.tessik.vorn.server.service"));
    const auto home = home_folder();
    std::vector<std::string> data_folders;
    if (auto data = env("XDG_DATA_HOME"); data && data->front() == '/') {
        data_folders.push_back(*data);
    } else if (home) {
        data_folders.push_back(join_path(*home, ".local/share"));
    }
    std::string dirs = env("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share");
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start && dirs[start] == '/') data_folders.push_back(dirs.substr(start, end - start));
        start = end + 1;
    }
    for (const auto& data : data_folders) {
        candidates.push_back(join_path(join_path(data, "applications"), "com.tessik.vorn.desktop"));
    }
    for (const auto& candidate : candidates) {
        if (exists(candidate)) return true;
    }
    return false;
}

std::optional<std::string> app_server_refusal() {
    if (!vorn_home_is_set() && app_runs_server()) return "the Vorn app runs this machine's server";
    return std::nullopt;
}

std::string find_serve_program() {
    const fs::path self = executable_path();
    const std::string serve = (self.parent_path() / "vorn-serve").string();
    if (!regular_file(serve)) {
        throw Error(
            fmt::format("{} is missing. Reinstall: curl -fsSL {} | sh", serve, install_script_address));
    }
    return serve;
}

std::vector<std::string> user_tool_dirs() {
    const auto home = home_folder();
    if (!home) return {};
    std::vector<std::string> dirs;
    for (const char* dir :
         {".local/bin", ".grok/bin", ".pi/agent/bin", ".opencode/bin", ".bun/bin", ".npm-global/bin"}) {
        dirs.push_back(join_path(*home, dir));
    }
    return dirs;
}

SystemctlOutcome systemctl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{settings().systemctl, "--user"};
    argv.insert(argv.end(), args.begin(), args.end());
    int start_error = 0;
    const auto result = run_and_capture(
        argv, CaptureOptions{.working_folder = std::nullopt, .capture_error = true}, &start_error);
    if (!result) {
        throw Error(no_background_server(
            fmt::format("systemctl could not be started ({})", os_error_text(start_error))));
    }
    SystemctlOutcome outcome{result->succeeded(),
                             trimmed_text(result->succeeded() ? result->output : result->error_output)};
    // Without a user manager (no systemd as init, or no session bus for this user) every call fails
    // alike; say so once, in words that lead somewhere. A failure with no bus to reach the manager by is
    // that, in any wording; the known wordings also cover a bus whose manager is gone.
    const bool unreachable_said =
        (outcome.text.find("Failed to connect to") != std::string::npos &&
         outcome.text.find(" bus") != std::string::npos) ||
        outcome.text.find("System has not been booted with systemd") != std::string::npos;
    if (!outcome.ok && (unreachable_said || !user_bus_present())) {
        throw Error(
            no_background_server(fmt::format("systemd's user manager does not answer ({})", outcome.text)));
    }
    return outcome;
}

bool UnitState::held() const {
    return load_state == "loaded" && !active_state.empty() && active_state != "inactive" &&
           active_state != "failed";
}

UnitState unit_state() {
    const auto outcome =
        systemctl({"show", "--property=LoadState,ActiveState,MainPID", std::string(unit_name)});
    UnitState state;
    if (!outcome.ok) return state;
    std::istringstream lines(outcome.text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed(trim_unicode_whitespace(line));
        const auto equals = trimmed.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed.substr(0, equals);
        const std::string value = trimmed.substr(equals + 1);
        if (key == "LoadState") state.load_state = value;
        if (key == "ActiveState") state.active_state = value;
        if (key == "MainPID" && !value.empty() && value != "0") state.pid = value;
    }
    return state;
}

std::optional<std::string> server_pid() {
    return unit_state().pid;
}

std::string restart_command() {
    return fmt::format("systemctl --user restart {}", unit_name);
}

std::string install_and_start() {
    if (auto refusal = app_server_refusal()) throw Error(*refusal);
    const std::string serve = find_serve_program();
    const std::string home = absolute_folder(vorn_home());
    std::error_code error;
    const bool created = fs::create_directories(home, error);
    if (error) throw Error(fmt::format("could not create {}: {}", home, os_error_text(error.value())));
    if (created) ::chmod(home.c_str(), 0700);

    UnitSettings unit;
    unit.serve_program = serve;
    unit.log_path = join_path(home, "server.log");
    const fs::path serve_folder = fs::path(serve).parent_path();
    unit.path = serve_folder.empty() ? serve : serve_folder.string();
    const auto tool_dirs = user_tool_dirs();
    if (tool_dirs.empty()) throw Error(no_home);
    for (const auto& dir : tool_dirs) unit.path += ":" + dir;
    const char* path = std::getenv("PATH");
    unit.path += ":" + std::string(path != nullptr && is_valid_utf8(path) ? path : "");
    if (vorn_home_is_set()) unit.vorn_home = home;

    const std::string file = unit_path();
    const std::string text = render_unit(unit, file);
    // Asked before the unit is written, so that a machine without a user manager is told so and keeps no
    // unit that nothing would read.
    const UnitState before = unit_state();
    fs::create_directories(fs::path(file).parent_path(), error);
    if (error) throw Error(fmt::format("could not write {}: {}", file, os_error_text(error.value())));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out)
            throw Error(fmt::format("could not write {}: {}", file, os_error_text(errno ? errno : EIO)));
    }

    // The manager reads unit files only when told to: without this a rewritten unit (a moved vorn-serve,
    // another VORN_HOME) would be ignored until the next login.
    if (auto reload = systemctl({"daemon-reload"}); !reload.ok) throw Error(start_refused(reload.text));
    if (!before.held()) {
        // While the manager holds the server it keeps the process it has.
        if (auto enable = systemctl({"enable", "--now", std::string(unit_name)}); !enable.ok) {
            throw Error(start_refused(enable.text));
        }
    }
    wait_for(start_settle);
    if (!server_pid()) throw Error("The server did not stay up. See why: tail -n 20 " + unit.log_path);
    std::string message = "vorn server status";
    if (before.pid) {
        message += fmt::format(
            "\n{}  It was already running. A newer vorn-serve takes over on restart, which stops running agents: {}",
            grey_bar, restart_command());
    }
    return message;
}

std::string read_server_token() {
    const std::string home = vorn_home();
    const auto bytes = read_file(join_path(home, "serve-token"));
    const std::string token =
        bytes && is_valid_utf8(*bytes) ? std::string(trim_unicode_whitespace(*bytes)) : "";
    if (token.empty()) throw Error("the server has no token yet; start it first: vorn server start");
    return token;
}

std::string foreground_pid_path() {
    return join_path(vorn_home(), "foreground-server.pid");
}

std::optional<std::string> foreground_pid() {
    const std::string path = foreground_pid_path();
    const auto bytes = read_file(path);
    if (!bytes) return std::nullopt;
    const std::string pid = trimmed_text(*bytes);
    if (pid.empty() || pid.size() > 10 || pid.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // The id is written just before vorn-serve takes over the process, so its process started no later
    // than the file; a process that started after it has only been given the same id since.
    struct stat info {};
    const auto started = process_start_seconds(pid);
    if (!started || ::stat(path.c_str(), &info) != 0 || *started > info.st_mtime) return std::nullopt;
    return pid;
}

std::optional<std::string> read_tunnel_url() {
    const std::string path = join_path(vorn_home(), "tunnel-url");
    const auto bytes = read_file(path);
    if (!bytes) return std::nullopt;
    std::string address = trimmed_text(*bytes);
    if (address.empty()) return std::nullopt;
    if (app_server_refusal()) return address;  // the desktop app's server: its process is not ours to see
    // A file older than the server that runs now is left from an earlier run, not a live address. Which
    // server runs is known from the user manager when there is one, else from `vorn server run`; when
    // neither names one, the file is all there is to go by.
    std::optional<std::string> pid;
    try {
        pid = server_pid();
    } catch (const Error&) {
        // No user manager: the server can only be running in the foreground.
    }
    if (!pid) pid = foreground_pid();
    if (!pid) return address;
    struct stat info {};
    const auto started = process_start_seconds(*pid);
    if (started && ::stat(path.c_str(), &info) == 0 && info.st_mtime < *started) return std::nullopt;
    return address;
}

std::string tunnel_text(const std::string& address) {
    std::string converted;
    for (std::size_t at = 0; at < address.size();) {
        if (address.compare(at, 8, "https://") == 0) {
            converted += "wss://";
            at += 8;
        } else {
            converted += address[at++];
        }
    }
    if (!isatty(STDOUT_FILENO)) return "Tunnel up: " + converted;
    const std::string token = read_server_token();
    return fmt::format(
        "Tunnel up: {}\n\nIn the Vorn app, Settings, Servers, Add server, Use an address and token, and paste this into Address:\n\n   {} {}\n\n{}Anyone holding that line can use this server. The address stays the same across restarts.{}",
        converted, converted, token, dim, reset);
}

void switch_remote_access(bool on) {
    const auto endpoint = resolve_endpoint();
    if (!endpoint) throw Error(no_home);
    const Response reply = send_request(*endpoint, request::SetRemoteAccess{.on = on});
    if (auto* error = std::get_if<response::Error>(&reply)) throw Error(error->message);
    if (!std::holds_alternative<response::RemoteAccess>(reply)) {
        throw Error("unexpected answer from the server: " + fmt_response(reply));
    }
}

void run_service_action(ServiceAction action) {
    switch (action) {
        case ServiceAction::start: {
            const std::string message = install_and_start();
            print("The server is running in the background.\n" + message + "\n");
            return;
        }
        case ServiceAction::status: {
            if (auto refusal = app_server_refusal()) throw Error(*refusal);
            const auto pid = server_pid();
            if (!pid) throw Error("the server is not running");
            print(fmt::format("The server is running, pid {}. Log: {}\n", *pid,
                              join_path(vorn_home(), "server.log")));
            if (auto address = read_tunnel_url()) print("\n" + tunnel_text(*address) + "\n");
            return;
        }
        case ServiceAction::stop: {
            const std::string file = unit_path();
            const UnitState state = unit_state();
            // Loaded from its file, or still running after its file was removed.
            const bool loaded = state.load_state == "loaded" ||
                                (!state.active_state.empty() && state.active_state != "inactive" &&
                                 state.active_state != "failed");
            const bool installed = exists(file);
            if (loaded) {
                // Without its file the manager can still stop the unit, but no longer disable it.
                const auto outcome = installed ? systemctl({"disable", "--now", std::string(unit_name)})
                                               : systemctl({"stop", std::string(unit_name)});
                if (!outcome.ok) throw Error("systemd would not stop the server; it is still installed");
            }
            if (!installed) {
                print(loaded ? "Stopped the background server.\n" : "No background server is installed.\n");
                return;
            }
            std::error_code error;
            fs::remove(file, error);
            if (error)
                throw Error(fmt::format("could not remove {}: {}", file, os_error_text(error.value())));
            systemctl({"daemon-reload"});  // forget the removed unit; it can no longer start either way
            print("Removed the background server.\n");
            return;
        }
        case ServiceAction::tunnel_off: {
            switch_remote_access(false);
            // The server takes the tunnel down on its own time: it is down once tunnel-url is gone.
            for (int attempt = 0; attempt < tunnel_down_tries; ++attempt) {
                if (!read_tunnel_url()) {
                    print("The tunnel is down.\n");
                    return;
                }
                wait_for(tunnel_poll);
            }
            throw Error("the tunnel is still up after 10 seconds. See why: vorn server status");
        }
        case ServiceAction::tunnel_on: {
            if (!app_server_refusal()) install_and_start();
            switch_remote_access(true);
            for (int attempt = 0; attempt < tunnel_up_tries; ++attempt) {
                if (auto address = read_tunnel_url()) {
                    print(tunnel_text(*address) + "\n");
                    return;
                }
                wait_for(tunnel_poll);
            }
            throw Error("the server has no public address after 2 minutes. See why: vorn server status");
        }
    }
}

void run_in_foreground(const std::vector<std::string>& args) {
    if (auto refusal = app_server_refusal()) throw Error(*refusal);
    const std::string serve = find_serve_program();
    std::vector<char*> argv{const_cast<char*>(serve.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The process keeps its id across the exec: left for read_tunnel_url, which otherwise could not tell
    // a live address from one an earlier run left behind. Only a hint, so a home that cannot take it
    // stops nothing.
    std::string pid_path;
    try {
        pid_path = foreground_pid_path();
        std::ofstream(pid_path, std::ios::binary | std::ios::trunc) << ::getpid() << '\n';
    } catch (const Error&) {
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(serve.c_str(), argv.data());
    const int exec_error = errno;
    if (!pid_path.empty()) ::unlink(pid_path.c_str());
    throw Error(fmt::format("could not run {}: {}", serve, os_error_text(exec_error)));
}

std::optional<fs::file_time_type> modified_time(const std::string& path) {
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    return time;
}

std::optional<std::string> command_output(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = run_and_capture(argv);
    if (!result || !result->succeeded()) return std::nullopt;
    std::string text = trimmed_text(result->output);
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace cli::service
