// The whole setup in this process, with the tools named (so no picker), outside programs as stubs on
// PATH, and the service's wait recorded instead of slept.

#include "cli/setup/setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli/service/service.h"
#include "cli/setup/picker.h"
#include "cli/support/error.h"
#include "cli/testing/files.h"
#include "cli/testing/temp_folder.h"

namespace cli::setup {
namespace {
namespace fs = std::filesystem;
using namespace marks;
using testing::write_program;

// Each test gets a temporary folder whose stub programs make up the whole PATH, so the outcome of
// a run is set by which stubs exist and what they exit with. A test changes the stubs or the
// environment first and then calls `run`.
class Setup : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_path = std::getenv("PATH");
        // The linked programs are the real ones: `run_shell` starts `sh` by name, and the
        // systemctl stub calls `cat`. The folder has to exist before the first link; creating it
        // again is harmless.
        for (const char* tool : {"sh", "cat", "cp"}) {
            fs::create_directories(stubs);
            fs::create_symlink(fs::path("/usr/bin") / tool, stubs + "/" + tool);
        }
        // Every tool is there; claude is not signed in, and fx, grok and opencode cannot say.
        for (const char* tool : {"git", "codex", "fx", "grok", "opencode", "ffmpeg", "gh"}) {
            // An empty script exits with 0, so `codex login status` and `gh auth status` read as
            // signed in. There is no stub for pi.
            write_program(stubs + "/" + tool, "#!/bin/sh\n");
        }
        write_program(stubs + "/claude", "#!/bin/sh\nexit 1\n");
        // Answers ada to `id -un` and 1000 to anything else, so admin commands see an ordinary
        // user unless a test replaces it.
        write_program(stubs + "/id", "#!/bin/sh\n[ \"$1\" = -un ] && echo ada || echo 1000\n");
        write_program(stubs + "/hostname", "#!/bin/sh\necho box\n");
        // The manager starts the server when asked.
        write_program(
            stubs + "/systemctl",
            "#!/bin/sh\ncd '" + stubs +
                "'\ncase \"$2\" in\n"
                "  show) cat state 2>/dev/null || printf 'LoadState=not-found\\nActiveState=inactive\\nMainPID=0\\n' ;;\n"
                "  enable) printf 'LoadState=loaded\\nActiveState=active\\nMainPID=321\\n' > state ;;\n"
                "esac\n");
        write_program(root.file("bin/vorn-serve"), "#!/bin/sh\n");
        service::settings().executable = root.file("bin/vorn");
        // Returns at once, so waiting for the server takes no time.
        service::settings().sleep = [](std::chrono::milliseconds) {};
        setenv("PATH", stubs.c_str(), 1);
        setenv("HOME", root.file("home").c_str(), 1);
        setenv("XDG_DATA_DIRS", root.file("no-data").c_str(), 1);
        // Cleared so that settings of the person running the tests, such as their own SSH session,
        // do not change the output.
        for (const char* name : {"VORN_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "SSH_CONNECTION"})
            unsetenv(name);
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        unsetenv("SSH_CONNECTION");
        // The settings are shared by the whole process, so they go back to their defaults for the
        // next test.
        service::settings() = service::Settings{};
    }

    // Gives what was printed and the `Error` message, empty on success. The exception is caught
    // here so that the capture is ended on both ways out.
    std::pair<std::string, std::string> run(const std::vector<std::string>& tools) {
        ::testing::internal::CaptureStdout();
        std::string failure;
        try {
            run_setup(tools);
        } catch (const Error& error) {
            failure = error.message();
        }
        return {::testing::internal::GetCapturedStdout(), failure};
    }

    testing::TempFolder root;
    // Must stay below `root`, because members are initialized in order and this one uses it.
    std::string stubs = root.file("stubs");
    std::string saved_path;
};

// A `std::string`, so that it can be joined to literals with +, which two character pointers do
// not allow.
const std::string bar_ = bar;

TEST_F(Setup, EndsWithTheServerRunningAndTheLineForTheApp) {
    // The variable holds the client's address and port, then the server's. The last two become the
    // target and the `-p 2222` of the expected line.
    setenv("SSH_CONNECTION", "198.51.100.7 50122 192.168.1.20 2222", 1);
    const auto [out, failure] = run({"codex"});  // already there: skipped without a word
    EXPECT_EQ(failure, "");
    const std::string tail =
        bar_ + "\n" + done + "  Sign in where you have not yet\n" + bar_ + "  claude auth login\n" + bar_ +
        "  fx login\n" + bar_ + "  grok login\n" + bar_ + "  opencode auth login\n" + bar_ + "\n" + done +
        "  Server running in the background\n" + bar_ + "  vorn server status\n" + end +
        "  In the Vorn app, Add server and paste:\n\n" + "   ssh -p 2222 ada@192.168.1.20\n   " + dim +
        "If you reached this machine on another address, use that one." + reset + "\n\n";
    EXPECT_TRUE(out.ends_with(tail)) << out;
    EXPECT_EQ(out.find("Installing"), std::string::npos);
    // The match stops at OpenCode because the next entry, the browser libraries, is checked
    // through an absolute path to ldconfig and depends on the machine.
    EXPECT_NE(out.find(bar_ + "  git, GitHub CLI, Claude Code, Codex, fx, Grok Build, OpenCode"),
              std::string::npos);
}

TEST_F(Setup, WithoutSshItNamesTheHostAndAsksForSshd) {
    // With no SSH connection the line is built from the `id` and `hostname` stubs, hence ada@box
    // with no port.
    const auto [out, failure] = run({"codex"});
    EXPECT_TRUE(out.ends_with(
        std::string("   ssh ada@box\n   ") + dim +
        "If you reached this machine on another address, use that one." + reset + "\n\n   " + dim +
        "Make sure sshd runs on this machine and lets you log in, for the app to reach it." + reset + "\n\n"))
        << out;
}

TEST_F(Setup, LeavesTheServerToTheAppThatRunsIt) {
    // The file is empty: its presence under the test's HOME is enough for the app to count as the
    // one running the server.
    write_program(root.file("home/.local/share/applications/com.tessik.vorn.desktop"), "");
    const auto [out, failure] = run({"codex"});
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(out.ends_with(std::string(end) + "  Done. The Vorn app runs this machine's server.\n"))
        << out;
}

TEST_F(Setup, ReportsEachToolThatDidNotInstallAndGoesOn) {
    // Removing the stubs makes these tools missing; naming them while installed would skip them.
    fs::remove(stubs + "/gh");
    fs::remove(stubs + "/git");
    fs::remove(stubs + "/ffmpeg");
    write_program(stubs + "/apt-get", "#!/bin/sh\nexit 100\n");  // ffmpeg's install fails
    write_program(stubs + "/sudo", "#!/bin/sh\nexit 1\n");
    write_program(stubs + "/id",
                  "#!/bin/sh\n[ \"$1\" = -un ] && echo ada || echo 0\n");  // root: apt runs as it is
    const auto [out, failure] = run({"gh", "git", "ffmpeg"});
    EXPECT_EQ(failure, "");
    EXPECT_NE(out.find(bar_ + "\n" + installing + "  Installing GitHub CLI\n" + bar_ + "\n" + warning +
                       "  GitHub CLI did not install: get it from https://cli.github.com\n"),
              std::string::npos)
        << out;
    // `apt-get update` already exits with 100, so the && chain stops there and the shell passes
    // that status on.
    EXPECT_NE(out.find(warning + std::string("  ffmpeg did not install: exit status: 100\n")),
              std::string::npos)
        << out;
    // As root git installs as ffmpeg does, with no sudo to run by hand.
    EXPECT_NE(out.find(warning + std::string("  git did not install: exit status: 100\n")), std::string::npos)
        << out;
    // Had the root check been missed, the failing sudo stub would have led to a "run this
    // yourself" step containing the word sudo.
    EXPECT_EQ(out.find("sudo"), std::string::npos) << out;
}

}  // namespace
}  // namespace cli::setup
