/*
 * These tests run the lookup, install and sign-in functions for real against small shell scripts
 * written into a temporary folder. PATH decides which program answers, so a test picks the
 * behaviour of `curl`, `sudo`, `id` or `apt-get` by writing a stub of that name. Most stubs append
 * their arguments to a log or end with a chosen status, and the test then compares both the
 * returned outcome and the log. The environment and the working folder belong to the whole
 * process, so tests of this fixture must not run side by side in one process.
 */
#include "cli/setup/tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/testing/files.h"
#include "cli/testing/temp_folder.h"

namespace cli::setup {
namespace {
namespace fs = std::filesystem;
using testing::read_whole;
using testing::write_program;

// PATH is a folder of stubs plus the system's own tools; HOME is a fresh folder.
class Tools : public ::testing::Test {
  protected:
    void SetUp() override {
        // Copied into a string before the first setenv, since changing the variable may invalidate
        // the pointer that getenv returned.
        saved_path = std::getenv("PATH");
        fs::create_directories(stubs);
        setenv("PATH", (stubs + ":/usr/bin:/bin").c_str(), 1);
        setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }

    // Declared ahead of `stubs` and `home`, whose initializers call it; members are initialized in
    // declaration order.
    testing::TempFolder root;
    std::string stubs = root.file("stubs"), home = root.file("home");
    std::string saved_path;
};

TEST_F(Tools, FindsProgramsOnPathThenInTheUsersToolFolders) {
    // Mode 0644 has no execute bit, so this name exists on PATH and must still not be found.
    write_program(stubs + "/not-executable", "", 0644);
    write_program(home + "/.local/bin/claude", "#!/bin/sh\n");
    write_program(home + "/.bun/bin/claude", "#!/bin/sh\n");
    fs::create_directories(stubs + "/a-folder");
    // No stub named claude exists yet, so the answer comes from the home folder, and `.local/bin`
    // wins over `.bun/bin`, which holds one too.
    EXPECT_EQ(find_program("claude"), home + "/.local/bin/claude");
    EXPECT_EQ(find_program("not-executable"), std::nullopt);
    EXPECT_EQ(find_program("a-folder"), std::nullopt);
    // The same name on PATH now beats both copies in the home folder.
    write_program(stubs + "/claude", "#!/bin/sh\n");
    EXPECT_EQ(find_program("claude"), stubs + "/claude");
    // An empty element is the current folder.
    setenv("PATH", (":" + stubs).c_str(), 1);
    // Saved so that the process does not stay in the temporary folder once the lookup is done.
    const auto cwd = fs::current_path();
    fs::current_path(home + "/.bun/bin");
    // Both PATH elements hold a claude here; the empty one comes first, and its result is given
    // relative to the current folder.
    EXPECT_EQ(find_program("claude"), "./claude");
    fs::current_path(cwd);
}

TEST(PiVersion, NewerThanOneFiveZero) {
    // Several leading v's and surrounding white space are ignored, while a missing or non-numeric
    // part makes the answer false. 1.10.2 shows that parts compare as numbers: 10 is above 5,
    // though "1.10" sorts before "1.5" as text.
    const std::pair<const char*, bool> cases[] = {
        {"1.5.0", false}, {"v1.5.0\n", false}, {"vv1.5.1", true}, {"1.5.1", true},
        {"1.6.0", true},  {"2.0.0", true},     {"1.5", false},    {"1.4.9", false},
        {"x", false},     {"1.5.x", false},    {"0.9.9", false},  {" 1.10.2 ", true},
    };
    for (const auto& [version, expected] : cases)
        EXPECT_EQ(pi_newer_than_1_5_0(version), expected) << version;
}

TEST_F(Tools, RunsAdminCommandsAsRootThroughSudoOrHandsThemToTheUser) {
    // The command and the sudo stub append to the same log, so its lines show which calls happened
    // and in what order.
    const std::string log = root.file("log");
    const std::string command = "echo ran >> " + log;
    struct Case {
        std::string uid;
        bool sudo_without_password;
        InstallOutcome outcome;
        std::string logged;
    };
    const Case cases[] = {
        {"0", false, {InstallOutcome::Kind::done, ""}, "ran\n"},
        {"1000", true, {InstallOutcome::Kind::done, ""}, "sudo -n true\nsudo sh -c " + command + "\nran\n"},
        {"1000",
         false,
         {InstallOutcome::Kind::needs_admin, "sudo sh -c '" + command + "'"},
         "sudo -n true\n"},
    };
    for (const auto& c : cases) {
        // Each writer appends, so the lines of the previous case must go first.
        fs::remove(log);
        write_program(stubs + "/id", "#!/bin/sh\necho " + c.uid + "\n");
        // The stub answers two kinds of call. With `-n` first it is the probe for password-free
        // use and exits with the status of the case. Otherwise it was called as `sh -c command`:
        // `shift 2` drops `sh` and `-c`, which leaves the command as $1 to be run. `$*` joins the
        // arguments with spaces, so the logged line has no quotes round the command, unlike the
        // line handed to the user.
        write_program(stubs + "/sudo",
                      "#!/bin/sh\necho \"sudo $*\" >> '" + log + "'\n[ \"$1\" = -n ] && exit " +
                          (c.sudo_without_password ? "0" : "1") + "\nshift 2\nsh -c \"$1\"\n");
        EXPECT_EQ(run_shell_as_admin(command, -1), c.outcome) << c.uid;
        EXPECT_EQ(read_whole(log), c.logged) << c.uid;
    }
}

TEST_F(Tools, AgentsInstallFromTheirScriptOverHttpsAlone) {
    const std::string log = root.file("curl");
    // A download that fails runs nothing and ends with curl's status.
    write_program(stubs + "/curl", "#!/bin/sh\necho \"$@\" > '" + log + "'\nexit 22\n");
    const Tool& claude = *find_tool("claude_code");
    EXPECT_EQ(agent_install_command(claude).find('\''), std::string::npos);
    // 22 is the stub's own exit status, so it has to come through the shell command unchanged.
    EXPECT_EQ(install(claude, -1), (InstallOutcome{InstallOutcome::Kind::failed, "exit status: 22"}));
    // rfind with position 0 looks at the start alone, so this is a prefix test: the options must
    // come before the address, and the address must be https.
    EXPECT_EQ(read_whole(log).rfind("--proto =https --tlsv1.2 -fsSL https://", 0), 0u) << read_whole(log);
    // A script that downloads runs with the table's shell, and its status is the outcome.
    write_program(stubs + "/curl", "#!/bin/sh\nwhile [ \"$1\" != -o ]; do shift; done\necho 'echo \"$0\" > " +
                                       root.file("ran") + "; exit 0' > \"$2\"\n");
    // The stub curl skips to `-o` and writes a script to the path after it. That script stores its
    // own $0 in `ran`, which thus names the downloaded file.
    EXPECT_EQ(install(*find_tool("opencode"), -1), (InstallOutcome{InstallOutcome::Kind::done, ""}));
    const std::string script = read_whole(root.file("ran"));
    // An empty text would let the next check pass for nothing: size() - 1 wraps round, substr
    // gives "" and no such path exists.
    EXPECT_FALSE(script.empty());
    EXPECT_FALSE(fs::exists(script.substr(0, script.size() - 1)));  // the temporary file is gone
}

TEST_F(Tools, AgentsWithoutAKnownScriptAddressAreLeftToTheUser) {
    const std::string log = root.file("curl");
    // This stub succeeds when called, so an attempted download would show up as a log file.
    write_program(stubs + "/curl", "#!/bin/sh\necho \"$@\" > '" + log + "'\n");
    for (const char* id : {"codex", "pi", "fx", "grok"}) {
        EXPECT_EQ(install(*find_tool(id), -1),
                  (InstallOutcome{InstallOutcome::Kind::failed,
                                  "no install script of its maker is known here; install it by hand"}))
            << id;
    }
    EXPECT_FALSE(fs::exists(log));  // nothing was downloaded
}

TEST_F(Tools, LinuxPackagesNeedApt) {
    // The stub folder is still empty, so this outcome must be reached without `id`, `sudo` or any
    // other program on PATH.
    setenv("PATH", stubs.c_str(), 1);  // no apt-get anywhere
    for (const char* id : {"git", "ffmpeg", "browser"}) {
        EXPECT_EQ(install(*find_tool(id), -1),
                  (InstallOutcome{InstallOutcome::Kind::failed,
                                  "this installs with apt alone; use your package manager"}))
            << id;
    }
    setenv("PATH", (stubs + ":/usr/bin:/bin").c_str(), 1);  // the stubs first, then sh
    const std::string log = root.file("apt");
    write_program(stubs + "/apt-get", "#!/bin/sh\necho \"$*\" >> '" + log + "'\n");
    // git installs as ffmpeg does: directly as root, else left to the user with the whole command.
    for (const std::string id : {"git", "ffmpeg"}) {
        // The stub appends, and the exact comparison below allows the two calls of one install
        // only.
        fs::remove(log);
        write_program(stubs + "/id", "#!/bin/sh\necho 0\n");
        EXPECT_EQ(install(*find_tool(id), -1), (InstallOutcome{InstallOutcome::Kind::done, ""})) << id;
        // DEBIAN_FRONTEND is set in the environment of the call, so it does not appear among the
        // logged arguments.
        EXPECT_EQ(read_whole(log), "update\ninstall -y " + id + "\n");
        write_program(stubs + "/id", "#!/bin/sh\necho 1000\n");
        // Refuses the password-free probe, which leaves handing over the command as the one way
        // on.
        write_program(stubs + "/sudo", "#!/bin/sh\nexit 1\n");
        EXPECT_EQ(install(*find_tool(id), -1),
                  (InstallOutcome{
                      InstallOutcome::Kind::needs_admin,
                      "sudo sh -c 'apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y " +
                          id + "'"}))
            << id;
    }
    // The apt-get stub is still on PATH here, yet gh is not installed through it.
    EXPECT_EQ(install(*find_tool("gh"), -1),
              (InstallOutcome{InstallOutcome::Kind::failed, "get it from https://cli.github.com"}));
}

TEST_F(Tools, SignInsSkipAgentsThatAreSignedIn) {
    // Succeeds for the arguments `auth status` and fails for others, so the missing command below
    // also proves which question was asked.
    write_program(stubs + "/claude", "#!/bin/sh\n[ \"$1 $2\" = 'auth status' ]\n");
    // Fails whatever it is asked, which counts as not signed in.
    write_program(stubs + "/codex", "#!/bin/sh\nexit 1\n");
    write_program(stubs + "/pi", "#!/bin/sh\necho v1.5.1\n");
    EXPECT_EQ(sign_in_command(*find_tool("claude_code"), stubs + "/claude"), std::nullopt);
    EXPECT_EQ(sign_in_command(*find_tool("codex"), stubs + "/codex"), "codex login");
    EXPECT_EQ(sign_in_command(*find_tool("pi"), stubs + "/pi"), "pi auth login <provider>");
    // There is no program at this path to report a version, so the answer is the plain `pi` and
    // not the form used for newer versions.
    EXPECT_EQ(sign_in_command(*find_tool("pi"), root.file("no-pi")), "pi");
    // The command is built from the tool's own name; the path passed in does not appear in it.
    EXPECT_EQ(sign_in_command(*find_tool("opencode"), stubs + "/claude"), "opencode auth login");
}

}  // namespace
}  // namespace cli::setup
