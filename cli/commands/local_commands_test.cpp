// The commands that work on this machine alone, end to end with the real `vorn` binary: outside programs
// (systemctl, curl, the agents, vorn-serve) are stubs on PATH or beside a copy of the binary.

#include "cli/commands/local_commands.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/commands/vorn_process.h"
#include "cli/maintenance/completion.h"
#include "cli/maintenance/skill.h"
#include "cli/testing/files.h"
#include "cli/testing/temp_folder.h"

namespace cli {
namespace {
namespace fs = std::filesystem;
using testing::read_whole;
using testing::write_program;

using testing::VornRun;

// A home folder, a copy of `vorn` with a stub vorn-serve beside it, and a folder of stubs that is the
// whole PATH, holding the few system tools the commands' scripts use.
class LocalCommands : public ::testing::Test {
  protected:
    // The paths were set when the fixture was built; this creates what they point to. Each test
    // gets its own temporary tree, so one test's stubs cannot reach another.
    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(stubs);
        // Since the stubs folder is the whole PATH, a script that needs another tool fails until
        // its test adds it. curl is left out, so tests that download bring their own stub.
        for (const char* tool : {"sh", "mktemp", "rm", "cat", "touch"}) {
            fs::create_symlink(fs::path("/usr/bin") / tool, stubs + "/" + tool);
        }
        fs::create_directories(bin);
        // A copy, because the tool's own folder matters: vorn-serve has to be found beside it, and
        // the update test expects that folder as the install directory.
        fs::copy_file(VORN_BINARY, vorn_copy);
        // Prints each argument in brackets on its own line, so `x y` as one argument can be told
        // from two. The unusual exit code 7 lets a test recognise this stub's status in the
        // result.
        write_program(bin + "/vorn-serve", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\nexit 7\n");
        // A machine without a user manager, as these machines are.
        write_program(stubs + "/systemctl",
                      "#!/bin/sh\necho 'Failed to connect to bus: No medium found' >&2\nexit 1\n");
    }

    VornRun vorn(const std::vector<std::string>& args,
                 std::vector<std::pair<std::string, std::string>> env = {}) {
        // HOME points into the temporary tree, so commands that write there, such as `skill
        // install`, leave the real home folder alone.
        env.emplace_back("PATH", stubs);
        env.emplace_back("HOME", home);
        env.emplace_back("XDG_DATA_DIRS", root.file("no-data"));
        return testing::run_program(vorn_copy, args, env,
                                    {"VORN_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "SSH_CONNECTION"},
                                    root.path());
    }

    // Keep this order: members are initialised as declared, the folder strings are made from
    // `root`, and `vorn_copy` is made from `bin`.
    testing::TempFolder root;
    std::string home = root.file("home"), stubs = root.file("stubs"), bin = root.file("bin");
    std::string vorn_copy = bin + "/vorn";
};

// The text in parentheses is what the systemctl stub writes to standard error. The setup test
// skips the first six characters, `vorn: `, because setup shows the same reason without that
// prefix.
const char* no_user_manager =
    "vorn: the server cannot run in the background here: systemd's user manager does not answer (Failed to connect to bus: No medium found). Run it in the foreground instead, under tmux or screen to keep it running after you log out: vorn server run\n";

TEST_F(LocalCommands, CompletionPrintsTheScriptForEachShell) {
    for (const Shell shell : {Shell::bash, Shell::elvish, Shell::fish, Shell::powershell, Shell::zsh}) {
        const VornRun run = vorn({"completion", std::string(to_string(shell))});
        EXPECT_EQ(run.exit_code, 0);
        // The expected text comes from the same function the command calls, so this checks that
        // the script arrives whole and unchanged, not that its content is right.
        EXPECT_EQ(run.out, maintenance::completion_script(shell));
        EXPECT_EQ(run.err, "");
    }
    // An unknown shell is a usage error with exit code 2, unlike the failures while running in the
    // other tests, which exit with 1.
    EXPECT_EQ(vorn({"completion", "tcsh"}).exit_code, 2);
}

TEST_F(LocalCommands, SkillInstallWritesTheThreeFiles) {
    const VornRun run = vorn({"skill", "install"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    std::string expected;
    // The order counts: the lines are collected in this sequence and compared with the whole of
    // standard error.
    for (const char* agent : {".claude", ".codex", ".agents"}) {
        const std::string file = home + "/" + agent + "/skills/vorn/SKILL.md";
        expected += "Installed the vorn skill to " + file + "\n";
        EXPECT_EQ(read_whole(file), maintenance::skill_text());
    }
    EXPECT_EQ(run.err, expected);
}

TEST_F(LocalCommands, UpdateRunsTheInstallScriptWithItsVariables) {
    // Stands in for the download: it skips its arguments up to `-o`, then writes install.sh to the
    // file named after it. Changing install.sh is therefore enough to change what the next update
    // runs.
    write_program(stubs + "/curl", "#!/bin/sh\nwhile [ \"$1\" != -o ]; do shift; done\ncat '" +
                                       root.file("install.sh") + "' > \"$2\"\n");
    // The `-unset` form prints `unset` only when the variable does not exist at all, so a variable
    // that is merely empty would show as a difference.
    std::ofstream(root.file("install.sh"))
        << "echo \"$VORN_INSTALL_DIR|$VORN_UPDATING|$VORN_CHANNEL|${VORN_CURRENT_VERSION-unset}\" > '"
        << root.file("seen") << "'\n";
    // The caller's own VORN_CURRENT_VERSION must not reach the installer. A plain update replaces
    // `mine` with the tool's version; with --force the variable is gone altogether, and without
    // --channel the channel is `stable`.
    VornRun run = vorn({"update", "--channel", "beta"}, {{"VORN_CURRENT_VERSION", "mine"}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_whole(root.file("seen")), bin + "|1|beta|cli-v0.20.0\n");
    run = vorn({"update", "--force"}, {{"VORN_CURRENT_VERSION", "mine"}});
    EXPECT_EQ(read_whole(root.file("seen")), bin + "|1|stable|unset\n");

    // The script kills the process that started it. That is not the tool itself, which lives on to
    // report the signal by number and name and to exit with 1.
    std::ofstream(root.file("install.sh"), std::ios::trunc) << "kill -KILL $PPID\n";
    run = vorn({"update"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "vorn: the installer failed (signal: 9 (SIGKILL))\n");
}

TEST_F(LocalCommands, ServiceCommandsSayWhenThereIsNoUserManager) {
    // Covers both the `server` commands and their older `service` spellings; each must fail with
    // the same message, whatever it was going to do.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"server", "start"},
                                                 {"server", "status"},
                                                 {"server", "stop"},
                                                 {"server", "tunnel", "on"},
                                                 {"service", "start"},
                                                 {"service", "status"},
                                                 {"service", "uninstall"}}) {
        const VornRun run = vorn(args);
        EXPECT_EQ(run.exit_code, 1) << args.back();
        EXPECT_EQ(run.err, no_user_manager) << args.back();
    }
}

TEST_F(LocalCommands, RunHandsTheArgumentsToVornServe) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"server", "run", "--port", "7417", "--", "x y"},
          {"serve", "--port", "7417", "--", "x y"}}) {
        const VornRun run = vorn(args);
        // The arguments arrive untouched: `--` is passed on and not swallowed, and `x y` is still
        // one argument.
        EXPECT_EQ(run.out, "[--port]\n[7417]\n[--]\n[x y]\n");
        EXPECT_EQ(run.exit_code, 7);  // vorn-serve's own status: it replaced the tool
    }
}

TEST_F(LocalCommands, SetupNamesTheToolsItKnows) {
    const VornRun run = vorn({"server", "install", "--tools", "git,nope"});
    // One unknown name refuses the whole list, even though git is known. Standard output is empty,
    // so setup has not begun to print its steps.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(
        run.err,
        "vorn: unknown tool nope; pick from git, gh, claude_code, codex, pi, fx, grok, opencode, browser, ffmpeg\n");
}

// The tools setup looks for: everything but Codex and ffmpeg (and the browser libraries, which depend on
// this machine) is there; claude and gh are not signed in, pi is 1.5.0.
void give_tools(const std::string& stubs) {
    // A script with nothing but its first line exits with 0, so these tools are found and any call
    // to them succeeds.
    for (const char* tool : {"git", "fx", "grok", "opencode"})
        write_program(stubs + "/" + tool, "#!/bin/sh\n");
    write_program(stubs + "/claude", "#!/bin/sh\nexit 1\n");
    write_program(stubs + "/gh", "#!/bin/sh\nexit 1\n");
    write_program(stubs + "/pi", "#!/bin/sh\necho 1.5.0\n");
}

TEST_F(LocalCommands, SetupWithoutATerminalInstallsNothingItWasNotTold) {
    give_tools(stubs);
    const VornRun run = vorn({"server", "install"});
    const std::string bar = "\x1b[90m\xe2\x94\x82\x1b[0m";
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "vorn: the server is not running\n");
    // rfind with position 0 asks whether the output starts with this text. The expected line stops
    // after OpenCode because what may follow depends on the browser libraries of the machine
    // running the test.
    EXPECT_EQ(run.out.rfind("\x1b[90m\xe2\x94\x8c\x1b[0m  Vorn setup\n" + bar +
                                "\n\x1b[32m\xe2\x97\x87\x1b[0m  Found\n" + bar +
                                "  git, GitHub CLI, Claude Code, pi, fx, Grok Build, OpenCode",
                            0),
              0u)
        << run.out;
    // The match ends at `codex, ` because the rest of the list can differ between machines in the
    // same way.
    EXPECT_NE(run.out.find("\x1b[33m\xe2\x96\xb2\x1b[0m  Not installed: codex, "), std::string::npos);
    EXPECT_NE(run.out.find("No terminal to ask in. Run vorn server install, or name them with --tools"),
              std::string::npos);
    // With neither a terminal nor --tools, the missing tools are reported but no installation
    // starts.
    EXPECT_EQ(run.out.find("Installing"), std::string::npos);
    // Codex has no line here because it is not installed.
    EXPECT_NE(run.out.find("Sign in where you have not yet\n" + bar + "  claude auth login\n" + bar +
                           "  pi\n" + bar + "  fx login\n" + bar + "  grok login\n" + bar +
                           "  opencode auth login\n" + bar + "  gh auth login\n"),
              std::string::npos);
    // The server step fails here (no user manager), and says why before the end line.
    EXPECT_NE(run.out.find(std::string("\x1b[33m\xe2\x96\xb2\x1b[0m  ") + (no_user_manager + 6)),
              std::string::npos);
    EXPECT_TRUE(run.out.ends_with("\x1b[90m\xe2\x94\x94\x1b[0m\n")) << run.out;
}

// Reads the terminal's output until `wanted` shows, for at most five seconds of silence.
bool read_until(int master, std::string& seen, const std::string& wanted) {
    // `seen` keeps growing over the calls and is searched from its start, so text that has already
    // arrived counts at once. Wait for something that cannot have appeared earlier.
    while (seen.find(wanted) == std::string::npos) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 5000) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        // Once the child has ended and its side of the terminal is closed, Linux reports an error
        // here instead of an end of file, so both count as the end of output.
        if (got <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

TEST_F(LocalCommands, SetupAsksInTheTerminalAndInstallsWhatWasPicked) {
    give_tools(stubs);
    // Codex is there and OpenCode is missing; the "download" is a script that puts an opencode program
    // where installers put theirs.
    fs::remove(stubs + "/opencode");
    write_program(stubs + "/codex", "#!/bin/sh\n");
    write_program(stubs + "/curl", "#!/bin/sh\nwhile [ \"$1\" != -o ]; do shift; done\necho 'mkdir -p " +
                                       home + "/.local/bin && printf \"#!/bin/sh\\n\" > " + home +
                                       "/.local/bin/opencode && chmod +x " + home +
                                       "/.local/bin/opencode' > \"$2\"\n");
    // These are for the downloaded script and for running it; the fixture's PATH does not hold
    // them.
    for (const char* tool : {"mkdir", "chmod", "printf", "bash"})
        fs::create_symlink(fs::path("/usr/bin") / tool, stubs + "/" + tool);

    int master = -1;
    // Gives the child a real terminal as its input and output, which run_program does not do in
    // the test above; without one, setup would not ask.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    // The child must only set its environment and replace itself. If execl fails, _exit leaves at
    // once, so the copied test process does not carry on with the tests.
    if (child == 0) {
        ::setenv("PATH", stubs.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", root.file("no-data").c_str(), 1);
        // The child inherits the test's own environment, so settings that could lead it out of the
        // temporary tree are removed by hand.
        for (const char* name : {"VORN_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "SSH_CONNECTION"})
            ::unsetenv(name);
        ::execl(vorn_copy.c_str(), vorn_copy.c_str(), "server", "install", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    // The line ends are `\r\n` because the terminal puts a carriage return before each newline.
    // Waiting for the picker's last line makes sure that it is ready before a key is sent.
    EXPECT_TRUE(read_until(master, seen, "\x1b[36m\xe2\x94\x94\x1b[0m\r\n")) << seen;  // the picker is drawn
    EXPECT_NE(seen.find("\x1b[36m\xe2\x97\xbb\x1b[0m OpenCode\r\n"), std::string::npos);  // the cursor's row
    ASSERT_EQ(::write(master, " ", 1), 1);
    // The changed mark shows that the space was taken in; only then does Enter confirm the choice.
    EXPECT_TRUE(read_until(master, seen, "\x1b[32m\xe2\x97\xbc\x1b[0m OpenCode\r\n")) << seen;  // now picked
    ASSERT_EQ(::write(master, "\r", 1), 1);
    EXPECT_TRUE(read_until(master, seen, "the server is not running")) << seen;
    // The result is ignored on purpose: this reads on until the child closes the terminal, so that
    // it cannot block on unread output while the test waits for it to exit.
    read_until(master, seen, "\n\n\n");  // to the end of output
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    // Exit code 1 is expected although OpenCode was installed, because the server step still finds
    // no user manager.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(seen.find("\x1b[2mOpenCode\x1b[0m\r\n"), std::string::npos) << seen;  // the closing summary
    EXPECT_NE(seen.find("Installing OpenCode"), std::string::npos);
    EXPECT_NE(seen.find("OpenCode installed"), std::string::npos) << seen;
}

}  // namespace
}  // namespace cli
