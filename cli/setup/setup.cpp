/*
 * Runs the setup as one pass from top to bottom: check the given names, split the tools into found
 * and missing, choose among the missing, install them, list sign-ins, then start the server and
 * print the SSH line. The small helpers above it only shape text into the marked column. A tool
 * that fails to install becomes a warning and the pass goes on, while an unknown name, a cancelled
 * picker or a server that does not start leaves as an `Error`. Choosing comes before the first
 * install, so cancelling the picker installs nothing and starts no server.
 */
#include "cli/setup/setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cli/service/service.h"
#include "cli/setup/address.h"
#include "cli/setup/picker.h"
#include "cli/setup/tools.h"
#include "cli/support/error.h"
#include "cli/support/file_descriptor.h"

namespace cli::setup {
namespace {

using namespace marks;

// Steps go to standard output, flushed at once: the installers write to the same terminal in between.
void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Joins lines for a step's body, putting the bar in front of every line but the first, since the
// caller has already written that one's bar. Two lines "a" and "b" become "a", a newline, the bar,
// two spaces and "b".
std::string continued(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : std::string("\n") + bar + "  ") + line;
    return out;
}

// An empty body prints the title alone. A body of several lines must bring its own bars, as
// `continued` gives them.
void print_step_done(const std::string& title, const std::string& body) {
    print(std::string(bar) + "\n" + done + "  " + title + "\n");
    if (!body.empty()) print(std::string(bar) + "  " + body + "\n");
}

void print_step_warning(const std::string& text) {
    print(std::string(bar) + "\n" + warning + "  " + text + "\n");
}

// These longer labels appear in the picker alone; the other messages use the plain `tool.label`.
std::string picker_label(const Tool& tool) {
    if (tool.id == "git") return std::string("git ") + dim + "(Vorn needs it)" + reset;
    if (tool.id == "browser")
        return std::string("Browser for agents ") + dim + "(system libraries for vorn browser)" + reset;
    if (tool.id == "ffmpeg") return std::string("ffmpeg ") + dim + "(vorn browser record)" + reset;
    return tool.label;
}

}  // namespace

void run_setup(const std::vector<std::string>& tools) {
    // All names are checked before anything is printed or installed, so one misspelt name stops
    // the setup with nothing changed.
    for (const auto& name : tools) {
        if (find_tool(name) == nullptr) {
            std::string ids;
            for (const auto& tool : tool_list()) ids += (ids.empty() ? "" : ", ") + tool.id;
            throw Error("unknown tool " + name + "; pick from " + ids);
        }
    }
    print(std::string(header) + "  Vorn setup\n");

    // Both lists point into the static vector behind `tool_list`, so the pointers stay valid, and
    // both keep its order.
    std::vector<const Tool*> found;
    std::vector<const Tool*> missing;
    for (const auto& tool : tool_list()) (tool_installed(tool) ? found : missing).push_back(&tool);
    if (!found.empty()) {
        std::vector<std::string> labels;
        for (const Tool* tool : found) labels.push_back(tool->label);
        std::string joined;
        for (const auto& label : labels) joined += (joined.empty() ? "" : ", ") + label;
        print_step_done("Found", joined);
    }

    // Opening /dev/tty reaches the controlling terminal even when standard input or output is
    // redirected. It fails where there is none, and `keys` is then empty.
    FileDescriptor keys(::open("/dev/tty", O_RDWR | O_CLOEXEC));
    // The duplicate gives `frames` a descriptor of its own to close, separate from the one `keys`
    // owns.
    FileDescriptor frames(keys ? ::fcntl(keys.get(), F_DUPFD_CLOEXEC, 0) : -1);

    std::vector<const Tool*> chosen;
    // Named tools bypass the picker, and so does a machine with nothing missing. Looping over
    // `missing` rather than `tools` drops names already installed and makes a name given twice
    // install once.
    if (!tools.empty() || missing.empty()) {
        for (const Tool* tool : missing) {
            if (std::find(tools.begin(), tools.end(), tool->id) != tools.end()) chosen.push_back(tool);
        }
    } else if (keys && frames) {
        std::vector<PickerRow> rows;
        // Rows are added in the order of `missing`, which is what lets the picked indexes be used
        // on it directly below. Only git starts ticked.
        for (const Tool* tool : missing) rows.push_back({picker_label(*tool), tool->id == "git"});
        for (const std::size_t index : pick(std::move(rows), keys.get(), frames.get()))
            chosen.push_back(missing[index]);
    } else {
        std::string ids;
        for (const Tool* tool : missing) ids += (ids.empty() ? "" : ", ") + tool->id;
        print_step_warning("Not installed: " + ids + "\n" + bar + "  " + dim +
                           "No terminal to ask in. Run vorn server install, or name them with --tools" +
                           reset);
    }

    std::vector<std::string> by_hand;
    for (const Tool* tool : chosen) {
        print(std::string(bar) + "\n" + installing + "  Installing " + tool->label + "\n");
        // Installers read their answers from the terminal too; -1 tells `install` that there is
        // none.
        const InstallOutcome outcome = install(*tool, keys ? keys.get() : -1);
        switch (outcome.kind) {
            case InstallOutcome::Kind::done:
                // A zero exit status does not prove that the program landed in a folder vorn
                // searches, so the tool is looked up again.
                if (tool_installed(*tool)) {
                    print_step_done(tool->label + " installed", "");
                } else {
                    print_step_warning(tool->label + " installed, but not where vorn can see it yet");
                }
                break;
            case InstallOutcome::Kind::failed:
                print_step_warning(tool->label + " did not install: " + outcome.text);
                break;
            case InstallOutcome::Kind::needs_admin:
                // Here `outcome.text` is a whole command to run, not an error message. These are
                // gathered and shown together after the last install.
                by_hand.push_back(outcome.text);
                break;
        }
    }
    if (!by_hand.empty()) {
        print_step_warning("Run this yourself, it needs admin rights:\n" + std::string(bar) + "  " +
                           continued(by_hand));
    }

    std::vector<std::string> sign_ins;
    // Every agent found now is asked about, including those installed a moment ago. The four
    // skipped tools have no agent sign-in; gh is handled after the loop.
    for (const auto& tool : tool_list()) {
        if (tool.id == "git" || tool.id == "gh" || tool.id == "browser" || tool.id == "ffmpeg") continue;
        if (const auto program = find_program(tool.program)) {
            if (auto command = sign_in_command(tool, *program)) sign_ins.push_back(*command);
        }
    }
    if (const auto gh = find_program("gh"); gh && !command_succeeds(*gh, {"auth", "status"})) {
        sign_ins.push_back("gh auth login");
    }
    if (!sign_ins.empty()) print_step_done("Sign in where you have not yet", continued(sign_ins));

    // When the app already runs the server, setup ends here without installing the background
    // service or printing an SSH line.
    if (service::app_server_refusal()) {
        print(std::string(end) + "  Done. The Vorn app runs this machine's server.\n");
        return;
    }
    try {
        print_step_done("Server running in the background", service::install_and_start());
    } catch (const Error& error) {
        print_step_warning(error.message());
        print(std::string(end) + "\n");
        // The reason is already on the screen as a warning and the column is closed, so the caller
        // gets only this short failure.
        throw Error("the server is not running");
    }

    // The fallbacks keep the line printable when `id` or `hostname` gives no output.
    const std::string user = service::command_output("id", {"-un"}).value_or("root");
    const char* ssh = std::getenv("SSH_CONNECTION");
    const std::optional<std::string> connection =
        ssh != nullptr ? std::optional<std::string>(ssh) : std::nullopt;
    const auto address =
        app_address(connection, user, service::command_output("hostname", {}).value_or("this-machine"));
    print(std::string(end) + "  In the Vorn app, Add server and paste:\n\n   " + address.ssh_line + "\n" +
          (address.hint ? std::string("   ") + dim +
                              "If you reached this machine on another address, use that one." + reset + "\n"
                        : "") +
          "\n");
    // Without SSH_CONNECTION nothing shows that this machine accepts SSH logins, so the reminder
    // about sshd is added.
    if (!connection) {
        print(std::string("   ") + dim +
              "Make sure sshd runs on this machine and lets you log in, for the app to reach it." + reset +
              "\n\n");
    }
}

}  // namespace cli::setup
