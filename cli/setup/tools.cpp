/*
 * Knows each tool that setup can handle: how to tell whether it is there, how to install it and
 * how to sign in. `install` picks a shell command by the tool's id and hands it to `run_shell`, or
 * to `run_shell_as_admin` for apt packages, and reports through an `InstallOutcome` rather than by
 * throwing. Its success means only that the command exited well, so callers check again with
 * `tool_installed`. Lookups go through `find_program`, which searches PATH and then the user's
 * tool folders.
 */
#include "cli/setup/tools.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "cli/service/service.h"
#include "cli/support/home.h"
#include "cli/support/os_error.h"
#include "cli/support/process.h"
#include "cli/support/utf8.h"

namespace cli::setup {
namespace {

// Where each agent's maker publishes its install script, and the shell that runs it. Only addresses
// known to be the maker's own are listed: a script fetched from anywhere else would run unchecked with the
// user's rights, so an agent without one is installed by hand.
struct AgentScript {
    // Has to equal the `id` in `tool_list`, since `agent_install_command` matches on it.
    std::string_view id;
    std::string_view address;
    std::string_view shell;
};
constexpr AgentScript agent_scripts[] = {
    {"claude_code", "https://claude.ai/install.sh", "bash"},
    {"opencode", "https://opencode.ai/install", "bash"},
};

constexpr const char* github_cli_download_page = "https://cli.github.com";

// The libraries the agents' browser loads, each with the packages that ship it on Debian and Ubuntu
// releases, newest name first.
struct BrowserLibrary {
    // The name searched for in the loader's cache; it also appears in the error when no package is
    // found.
    std::string_view library;
    // Tried in order, and the first one apt knows is installed.
    std::vector<std::string_view> packages;
};
const std::vector<BrowserLibrary>& browser_libraries() {
    static const std::vector<BrowserLibrary> libraries = {
        {"libnspr4.so", {"libnspr4"}},
        {"libnss3.so", {"libnss3"}},
        {"libatk-1.0.so.0", {"libatk1.0-0t64", "libatk1.0-0"}},
        {"libatk-bridge-2.0.so.0", {"libatk-bridge2.0-0t64", "libatk-bridge2.0-0"}},
        {"libatspi.so.0", {"libatspi2.0-0t64", "libatspi2.0-0"}},
        {"libXcomposite.so.1", {"libxcomposite1"}},
        {"libXdamage.so.1", {"libxdamage1"}},
        {"libXfixes.so.3", {"libxfixes3"}},
        {"libXrandr.so.2", {"libxrandr2"}},
        {"libgbm.so.1", {"libgbm1"}},
        {"libxkbcommon.so.0", {"libxkbcommon0"}},
        {"libasound.so.2", {"libasound2t64", "libasound2"}},
    };
    return libraries;
}

// `stat` follows links, so a link to a program counts while a folder does not. One execute bit of
// the three is enough; this does not check that the current user holds it.
bool executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

// Everything must be present: the fontconfig file and every library in the cache. One absence, or
// an ldconfig that gives no output, makes the whole set count as missing.
bool browser_libraries_installed() {
    const auto cache = service::command_output("/sbin/ldconfig", {"-p"});
    struct stat info {};
    if (!cache || ::stat("/etc/fonts/fonts.conf", &info) != 0 || !S_ISREG(info.st_mode)) return false;
    for (const auto& entry : browser_libraries()) {
        if (cache->find(entry.library) == std::string::npos) return false;
    }
    return true;
}

// Builds one shell line that picks package names on the target machine, because they differ
// between releases. For libasound.so.2 it asks apt about libasound2t64, then libasound2, and keeps
// the first hit in `p`; with no hit it exits before installing anything. `$pkgs` is left unquoted
// so that it splits into separate names. The text must hold no single quote, since
// `run_shell_as_admin` wraps it in them.
std::string browser_install_command() {
    std::string command = "apt-get update && pkgs=\"fontconfig fonts-liberation fonts-dejavu-core\" && { ";
    for (const auto& entry : browser_libraries()) {
        std::string candidates;
        for (const auto package : entry.packages)
            candidates += (candidates.empty() ? "" : " ") + std::string(package);
        command += fmt::format(
            "p=; for c in {}; do if apt-cache show $c >/dev/null 2>&1; then p=$c; break; fi; done; [ -n \"$p\" ] || {{ echo \"apt knows no package for {}\" >&2; exit 1; }}; pkgs=\"$pkgs $p\"; ",
            candidates, entry.library);
    }
    return command + "DEBIAN_FRONTEND=noninteractive apt-get install -y $pkgs; }";
}

}  // namespace

// The order here is the order of the "Found" line, the picker's rows and the installs. The browser
// entry has no program, as it is recognised by its libraries. The vector is never changed, so
// pointers into it may be kept.
const std::vector<Tool>& tool_list() {
    static const std::vector<Tool> tools = {
        {"git", "git", "git"},
        {"gh", "GitHub CLI", "gh"},
        {"claude_code", "Claude Code", "claude"},
        {"codex", "Codex", "codex"},
        {"pi", "pi", "pi"},
        {"fx", "fx", "fx"},
        {"grok", "Grok Build", "grok"},
        {"opencode", "OpenCode", "opencode"},
        {"browser", "Browser libraries", ""},
        {"ffmpeg", "ffmpeg", "ffmpeg"},
    };
    return tools;
}

const Tool* find_tool(std::string_view id) {
    for (const auto& tool : tool_list()) {
        if (tool.id == id) return &tool;
    }
    return nullptr;
}

// Gives the path of the first match, with PATH taking precedence over the user's tool folders.
std::optional<std::string> find_program(const std::string& name) {
    std::vector<std::string> folders;
    const char* path = std::getenv("PATH");
    const std::string_view elements = path != nullptr ? path : "";
    std::size_t start = 0;
    while (true) {
        // `find` gives `npos` after the last colon, which `min` turns into the end of the text.
        const std::size_t end = std::min(elements.find(':', start), elements.size());
        const std::string_view element = elements.substr(start, end - start);
        // An empty element means the current folder, so "/usr/bin::/bin" is searched as /usr/bin,
        // then ".", then /bin.
        folders.emplace_back(element.empty() ? "." : element);
        if (end == elements.size()) break;
        start = end + 1;
    }
    for (const auto& folder : service::user_tool_dirs()) folders.push_back(folder);
    for (const auto& folder : folders) {
        const std::string candidate = join_path(folder, name);
        if (executable_file(candidate)) return candidate;
    }
    return std::nullopt;
}

bool tool_installed(const Tool& tool) {
    if (tool.id == "browser") return browser_libraries_installed();
    return find_program(tool.program).has_value();
}

// False both when the program cannot be started and when it exits badly; callers cannot tell the
// two apart.
bool command_succeeds(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = run_and_capture(argv);
    return result && result->succeeded();
}

// A failure's text is the system's error when the shell did not start, and the exit status when it
// ran and failed.
InstallOutcome run_shell(const std::string& command, int input_fd) {
    int start_error = 0;
    std::optional<ProcessResult> result;
    if (input_fd >= 0) {
        result = run_attached({"sh", "-c", command}, {}, input_fd, &start_error);
    } else {
        // No terminal: an installer that asks finds its input closed rather than waiting forever.
        const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        result = run_attached({"sh", "-c", command}, {}, null_fd, &start_error);
        if (null_fd >= 0) ::close(null_fd);
    }
    if (!result) return {InstallOutcome::Kind::failed, os_error_text(start_error)};
    if (!result->succeeded()) return {InstallOutcome::Kind::failed, exit_status_text(*result)};
    return {InstallOutcome::Kind::done, ""};
}

// Root runs the command as it is. Others go through sudo only if `sudo -n true` shows that it will
// not ask for a password; otherwise nothing runs and the full sudo line is returned for the user.
// The command sits inside single quotes, so it must contain none.
InstallOutcome run_shell_as_admin(const std::string& command, int input_fd) {
    if (service::command_output("id", {"-u"}) == "0") return run_shell(command, input_fd);
    const std::string wrapped = "sudo sh -c '" + command + "'";
    if (command_succeeds("sudo", {"-n", "true"})) return run_shell(wrapped, input_fd);
    return {InstallOutcome::Kind::needs_admin, wrapped};
}

std::string agent_install_command(const Tool& tool) {
    for (const auto& script : agent_scripts) {
        if (script.id != tool.id) continue;
        // The whole script is on disk before anything of it runs; a failed download runs nothing and
        // ends with curl's status. --proto keeps every redirect on HTTPS too.
        return fmt::format(
            "t=$(mktemp) && curl --proto =https --tlsv1.2 -fsSL {} -o \"$t\" && {} \"$t\"; s=$?; rm -f \"$t\"; exit $s",
            script.address, script.shell);
    }
    // An empty command tells `install` that the agent has no known script.
    return {};
}

InstallOutcome install(const Tool& tool, int input_fd) {
    const bool linux_package = tool.id == "git" || tool.id == "browser" || tool.id == "ffmpeg";
    // Checked first, so that a system without apt gets this explanation and not a shell's "command
    // not found" status.
    if (linux_package && !find_program("apt-get")) {
        return {InstallOutcome::Kind::failed, "this installs with apt alone; use your package manager"};
    }
    if (tool.id == "gh") {
        // Homebrew runs as the current user, without the admin wrapper.
        if (find_program("brew")) return run_shell("brew install gh", input_fd);
        return {InstallOutcome::Kind::failed, fmt::format("get it from {}", github_cli_download_page)};
    }
    if (tool.id == "git" || tool.id == "ffmpeg") {
        return run_shell_as_admin(
            "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y " + tool.id, input_fd);
    }
    if (tool.id == "browser") return run_shell_as_admin(browser_install_command(), input_fd);
    const std::string command = agent_install_command(tool);
    if (command.empty()) {
        return {InstallOutcome::Kind::failed,
                "no install script of its maker is known here; install it by hand"};
    }
    return run_shell(command, input_fd);
}

// True from 1.5.1 upwards. "v1.5.1" splits into 1, 5 and 1 and passes; "1.5.0" fails on its last
// part. Text that does not parse counts as not newer.
bool pi_newer_than_1_5_0(std::string_view version) {
    std::string text(trim_unicode_whitespace(utf8_lossy(version)));
    // Drops leading v's. If nothing else is left the text becomes empty, and the first piece is
    // refused below.
    text.erase(0, text.find_first_not_of('v'));
    unsigned long parts[3];
    std::size_t at = 0;
    for (int index = 0; index < 3; ++index) {
        const std::size_t end = std::min(text.find('.', at), text.size());
        const std::string piece = text.substr(at, end - at);
        // Only plain digits are accepted, so "1.6.0-beta" is refused because its third piece is
        // "0-beta".
        if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos) return false;
        parts[index] = std::strtoul(piece.c_str(), nullptr, 10);
        // The text ended before three parts were read, as in "1.6".
        if (end == text.size() && index < 2) return false;
        at = end + 1;
    }
    const auto [major, minor, patch] = parts;
    return major >= 2 || (major == 1 && minor >= 6) || (major == 1 && minor == 5 && patch >= 1);
}

// `program` is the path found for the tool and is used for the status checks; the returned text
// names the bare command for the user to type. No value means already signed in, or a tool without
// a sign-in.
std::optional<std::string> sign_in_command(const Tool& tool, const std::string& program) {
    if (tool.id == "claude_code") {
        if (command_succeeds(program, {"auth", "status"})) return std::nullopt;
        return "claude auth login";
    }
    if (tool.id == "codex") {
        if (command_succeeds(program, {"login", "status"})) return std::nullopt;
        return "codex login";
    }
    if (tool.id == "pi") {
        const auto result = run_and_capture({program, "--version"});
        // A version that cannot be read falls back to plain `pi`, like an older one.
        if (result && pi_newer_than_1_5_0(result->output)) return "pi auth login <provider>";
        return "pi";
    }
    // These three are not asked for their status, so their command is listed whenever they are
    // installed.
    if (tool.id == "fx") return "fx login";
    if (tool.id == "grok") return "grok login";
    if (tool.id == "opencode") return "opencode auth login";
    return std::nullopt;
}

}  // namespace cli::setup
