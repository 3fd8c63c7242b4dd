#include "cli/commands/session_context.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "cli/app/client.h"
#include "cli/support/error.h"
#include "cli/support/home.h"
#include "cli/support/process.h"
#include "cli/support/utf8.h"

namespace cli {
namespace {

constexpr std::string_view from_inside_a_session = "run this from inside a Vorn session";

std::optional<std::string> current_folder() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

// "~" or "~/rest" becomes the home folder joined with the rest; "~bob/x" is left alone.
std::string expand_home(const std::string& path) {
    if (path != "~" && path.rfind("~/", 0) != 0) return path;
    const auto home = home_folder();
    if (!home) return path;
    if (path == "~") return *home;
    return join_path(*home, path.substr(2));
}

// Makes a path absolute without looking at the file system: "." components and repeated slashes go,
// ".." stays, a leading "//" typed by the user and a trailing slash are kept, symbolic links are not
// followed.
std::string make_absolute(const std::string& path, const std::optional<std::string>& working_folder) {
    std::string full;
    if (!path.empty() && path[0] == '/') {
        full = path;
    } else if (working_folder) {
        full = *working_folder + "/" + path;
    } else {
        return path;
    }
    // Only a typed "//" is kept: joined to the root folder, "x" is "//x" and must come out as "/x".
    std::string out = path.rfind("//", 0) == 0 && path.rfind("///", 0) != 0 ? "//" : "/";
    bool first = true;
    std::size_t start = 0;
    while (start <= full.size()) {
        std::size_t end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        const std::string component = full.substr(start, end - start);
        if (!component.empty() && component != ".") {
            if (!first) out += '/';
            out += component;
            first = false;
        }
        start = end + 1;
    }
    if (full.size() > 1 && full.back() == '/' && out.back() != '/') out += '/';
    return out;
}

// The main worktree of the repository that holds `folder`, as git lists it.
std::optional<std::string> git_main_worktree(const std::optional<std::string>& folder) {
    const auto result = run_and_capture({"git", "worktree", "list", "--porcelain"}, folder);
    if (!result || !result->succeeded() || !is_valid_utf8(result->output)) return std::nullopt;
    const std::string& text = result->output;
    const std::string prefix = "worktree ";
    if (text.rfind(prefix, 0) != 0) return std::nullopt;
    std::size_t end = text.find('\n');
    const std::string path =
        text.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
    // The lines up to the first empty one describe that worktree.
    while (end != std::string::npos) {
        const std::size_t start = end + 1;
        end = text.find('\n', start);
        const std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.empty()) break;
        if (line == "bare") return std::nullopt;
    }
    if (path.empty()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::string> session_from_env() {
    const char* value = std::getenv("VORN_SESSION_ID");
    if (value == nullptr || *value == '\0' || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> resolve_project_in(const std::optional<Path>& project, bool on_other_machine,
                                              const std::optional<std::string>& working_folder) {
    if (!project) return git_main_worktree(working_folder);
    std::string path = project->native();
    if (!on_other_machine) {
        path = expand_home(path);
        if (!path.empty()) path = make_absolute(path, working_folder);
    }
    return utf8_lossy(path);
}

std::optional<std::string> resolve_project(const std::optional<Path>& project) {
    return resolve_project_in(project, MACHINE.get() != nullptr, current_folder());
}

std::string machine_suffix(const SessionSummary& session) {
    return session.machine ? " on " + *session.machine : std::string();
}

std::string session_or_env(const std::optional<std::string>& given, std::string_view what) {
    if (given) return *given;
    if (auto session = session_from_env()) return *session;
    throw Error(fmt::format("which {}? Pass --session <id>, or {}.", what, from_inside_a_session));
}

std::string calling_session(std::string_view why) {
    auto session = session_from_env();
    if (!session) throw Error(fmt::format("{}: {}", from_inside_a_session, why));
    return *session;
}

}  // namespace cli
