/*
 * Updates the tool by running the install script in a shell, with the details passed as
 * environment variables. update first settles whether the app looks after this binary, then works
 * out the folder, channel and current version, runs the installer and waits for its result. The
 * modification time of vorn-serve is read before and after the run, and a difference decides
 * whether to print the restart warning.
 */
#include "cli/maintenance/update.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "cli/command_line/tree.h"
#include "cli/service/service.h"
#include "cli/support/error.h"
#include "cli/support/os_error.h"
#include "cli/support/process.h"
#include "cli/support/utf8.h"

namespace cli::maintenance {
namespace fs = std::filesystem;

// The steps are joined by &&, so a failed download never reaches the last sh and its status
// becomes the status of the whole. The trap removes the temporary file however the script exits.
const char* const update_script =
    "t=$(mktemp) && trap 'rm -f \"$t\"' EXIT && if command -v curl >/dev/null; then curl --proto '=https' --tlsv1.2 -fsSL \"$0\" -o \"$t\"; else wget --https-only -qO \"$t\" \"$0\"; fi && sh \"$t\"";

namespace {

std::string own_release_tag() {
    return "cli-v" + std::string(vorn_version);
}

// The release of the vorn-serve beside the binary, as its `--version` names it; nothing when it cannot
// say.
std::optional<std::string> serve_release_tag(const std::string& serve) {
    const auto result = run_and_capture({serve, "--version"});
    if (!result || !result->succeeded()) return std::nullopt;
    // Surrounding blanks are dropped before the prefix is matched: " vorn-serve 0.21.3 " gives
    // "cli-v0.21.3".
    const std::string text(trim_unicode_whitespace(utf8_lossy(result->output)));
    constexpr std::string_view prefix = "vorn-serve ";
    if (text.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string version = text.substr(prefix.size());
    if (version == "dev") return std::nullopt;
    return "cli-v" + version;
}

void warn(const std::string& text) {
    std::fputs(text.c_str(), stderr);
}

}  // namespace

void update(bool force, const std::optional<std::string>& channel) {
    const fs::path binary = service::executable_path();
    const fs::path folder = binary.parent_path();
    if (folder.empty()) throw Error("the running vorn binary sits in no directory");
    // With VORN_HOME set the update goes ahead even where the app is present.
    if (!service::vorn_home_is_set() && service::app_runs_server()) {
        warn("The Vorn app keeps this CLI up to date. Update the app to update it.\n");
        return;
    }

    const std::string install_dir = folder.string();
    EnvironmentChanges environment;
    // Without a chosen channel, a hyphen in this tool's own version selects beta.
    environment.set = {
        {"VORN_INSTALL_DIR", install_dir},
        {"VORN_UPDATING", "1"},
        {"VORN_CHANNEL",
         channel.value_or(vorn_version.find('-') != std::string_view::npos ? "beta" : "stable")}};
    const std::string serve = (folder / "vorn-serve").string();
    std::optional<std::string> tag = own_release_tag();
    struct stat info {};
    // Here the server's answer replaces the tool's own tag, even when that answer is nothing.
    if (service::app_runs_server() && ::stat(serve.c_str(), &info) == 0) tag = serve_release_tag(serve);
    if (!force && tag) {
        environment.set.emplace_back("VORN_CURRENT_VERSION", *tag);
    } else {
        // Removed outright, since a value inherited from the user's environment would otherwise
        // reach the script.
        environment.unset.push_back("VORN_CURRENT_VERSION");
    }

    // Must be read before the installer runs. It is empty when there is no vorn-serve, so one
    // newly put there also counts as changed.
    const auto serve_before = service::modified_time(serve);
    int start_error = 0;
    const auto result = run_attached({"sh", "-c", update_script, service::install_script_address},
                                     environment, -1, &start_error);
    if (!result) throw Error("could not run the installer: " + os_error_text(start_error));
    if (!result->succeeded())
        throw Error(fmt::format("the installer failed ({})", exit_status_text(*result)));

    std::string unit;
    try {
        unit = service::unit_path();
    } catch (const Error&) {
        return;  // no home folder: no background server to warn about
    }
    if (::stat(unit.c_str(), &info) != 0) return;
    const std::string restart = service::restart_command();
    if (service::modified_time(serve) != serve_before) {
        warn(fmt::format(
            "The background server runs the old version until restarted, which stops running agents: {}\n",
            restart));
    }
}

}  // namespace cli::maintenance
