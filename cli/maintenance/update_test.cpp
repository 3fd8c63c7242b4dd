/*
 * Runs update for real, with a real shell but a stub downloader, so no network is used. Each test
 * sets up the installer's ending, the vorn-serve beside the binary or the files that mark an app
 * or a background server, then calls run. The results are read from the failure message, from
 * standard error and from the files in which the stubs recorded their arguments and environment.
 */
#include "cli/maintenance/update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/service/service.h"
#include "cli/support/error.h"
#include "cli/testing/files.h"
#include "cli/testing/temp_folder.h"

namespace cli::maintenance {
namespace {
namespace fs = std::filesystem;
using testing::read_whole;
using testing::write_program;

// PATH holds only a folder of stubs: `curl` records how it was called and "downloads" an install script
// that records its environment and ends as the test says; `sh`, `mktemp` and `rm` are the system's.
class Update : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_path = std::getenv("PATH");
        fs::create_directories(home);
        fs::create_directories(stubs);
        for (const char* tool : {"sh", "mktemp", "rm", "cat", "touch"}) {
            // Since PATH will hold nothing but this folder, each system tool used by the update
            // script, the stubs or the test installers has to be linked in here.
            fs::create_symlink(fs::path("/usr/bin") / tool, stubs + "/" + tool);
        }
        // Shifts its arguments until -o comes first, so that $2 is the temporary file the update
        // script wants filled. It then copies install.sh there, as a download would.
        write_program(stubs + "/curl",
                      "#!/bin/sh\n"
                      "echo \"$@\" > '" +
                          root.file("curl-args") +
                          "'\n"
                          "while [ \"$1\" != -o ]; do shift; done\n"
                          "cat '" +
                          root.file("install.sh") + "' > \"$2\"\n");
        installer("exit 0");
        write_program(bin + "/vorn", "");
        // Makes update take the temporary bin folder as the place of the running binary, instead
        // of the folder of the test program.
        service::settings().executable = bin + "/vorn";
        setenv("PATH", stubs.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        // Names a folder that does not exist, so that a Vorn app installed on the machine running
        // the tests is not found in the system's data folders.
        setenv("XDG_DATA_DIRS", root.file("no-data").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("VORN_HOME");
        // Stands for a value the user happened to export: update must replace it or remove it,
        // never let it through.
        setenv("VORN_CURRENT_VERSION", "from-the-user", 1);
        // Not one of the variables update sets, so it should reach the script unchanged.
        setenv("VORN_VERSION", "cli-v0.19.0", 1);
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        unsetenv("VORN_CURRENT_VERSION");
        unsetenv("VORN_VERSION");
        // The settings are one object shared by the whole process, so the executable path would
        // otherwise carry over into later tests.
        service::settings() = service::Settings{};
    }

    // The downloaded install script: it records the variables it was given, then runs `ending`.
    void installer(const std::string& ending) {
        // The ${v-unset} form prints "unset" only for a variable that is absent, not for one that
        // is empty, so the record tells a removed variable from a blank one.
        std::ofstream(root.file("install.sh"), std::ios::trunc)
            << "for v in VORN_INSTALL_DIR VORN_UPDATING VORN_CHANNEL VORN_CURRENT_VERSION VORN_VERSION; do\n"
               "  eval \"echo $v=\\${$v-unset}\"\n"
               "done > '"
            << root.file("env") << "'\n"
            << ending << "\n";
    }

    // Runs `update`, giving its failure message (empty on success) and what it wrote on standard error.
    std::pair<std::string, std::string> run(bool force, std::optional<std::string> channel = std::nullopt) {
        ::testing::internal::CaptureStderr();
        std::string failure;
        try {
            update(force, channel);
        } catch (const Error& error) {
            failure = error.message();
        }
        return {failure, ::testing::internal::GetCapturedStderr()};
    }
    // Each installer run overwrites this file, so it holds the latest run alone.
    std::string env_seen() { return read_whole(root.file("env")); }

    testing::TempFolder root;
    std::string stubs = root.file("stubs"), bin = root.file("bin"), home = root.file("home");
    std::string saved_path;
};

TEST_F(Update, FetchesOverHttpsOnlyAndRunsTheScriptWithItsVariables) {
    const auto [failure, err] = run(false);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(err, "");
    // One line: the options, the address, "-o" and the temporary path. That path is cut out of it
    // further down, to check that the file was removed.
    const std::string args = read_whole(root.file("curl-args"));
    EXPECT_EQ(
        args.rfind(std::string("--proto =https --tlsv1.2 -fsSL ") + service::install_script_address + " -o /",
                   0),
        0u)
        << args;
    // The channel is stable because this version, 0.20.0, has no hyphen. The tool's own tag has
    // taken the place of "from-the-user", while VORN_VERSION came through as it was.
    EXPECT_EQ(env_seen(), "VORN_INSTALL_DIR=" + bin +
                              "\nVORN_UPDATING=1\nVORN_CHANNEL=stable\nVORN_CURRENT_VERSION=cli-v0.20.0\n"
                              "VORN_VERSION=cli-v0.19.0\n");
    // The temporary file is gone once the script ends.
    const std::string temporary = args.substr(args.find(" -o ") + 4, args.find('\n') - args.find(" -o ") - 4);
    EXPECT_FALSE(fs::exists(temporary)) << temporary;
}

TEST_F(Update, TheScriptAllowsHttpsAloneWithWgetToo) {
    EXPECT_NE(std::string(update_script).find("curl --proto '=https' --tlsv1.2 -fsSL \"$0\""),
              std::string::npos);
    EXPECT_NE(std::string(update_script).find("wget --https-only -qO \"$t\" \"$0\""), std::string::npos);
    // Without curl, wget fetches it.
    fs::remove(stubs + "/curl");
    // wget is called as "--https-only -qO file address", which makes the file to fill the third
    // argument.
    write_program(stubs + "/wget", "#!/bin/sh\necho \"$@\" > '" + root.file("wget-args") + "'\ncat '" +
                                       root.file("install.sh") + "' > \"$3\"\n");
    const auto [failure, err] = run(false, "beta");
    EXPECT_EQ(failure, "");
    EXPECT_EQ(read_whole(root.file("wget-args")).rfind("--https-only -qO ", 0), 0u);
    EXPECT_NE(env_seen().find("VORN_CHANNEL=beta\n"), std::string::npos);
}

TEST_F(Update, ForceLeavesTheCurrentVersionOutEvenFromTheUsersEnvironment) {
    // If the variable were merely not set by update, "from-the-user" would show up in the record.
    const auto [failure, err] = run(true);
    EXPECT_EQ(failure, "");
    EXPECT_NE(env_seen().find("VORN_CURRENT_VERSION=unset\n"), std::string::npos);
}

TEST_F(Update, ReportsHowTheInstallerEnded) {
    struct Case {
        std::string ending, message;
    };
    // In the second case $PPID is the shell running the update script, so update sees its own
    // child end by a signal and not by an exit status.
    for (const Case& c : {Case{"exit 3", "the installer failed (exit status: 3)"},
                          Case{"kill -TERM $PPID", "the installer failed (signal: 15 (SIGTERM))"}}) {
        installer(c.ending);
        EXPECT_EQ(run(false).first, c.message);
    }
    // A download that fails runs nothing and passes curl's status on.
    write_program(stubs + "/curl", "#!/bin/sh\nexit 22\n");
    // Removes the record left by the cases above, so that its absence afterwards proves the
    // installer did not run.
    fs::remove(root.file("env"));
    EXPECT_EQ(run(false).first, "the installer failed (exit status: 22)");
    EXPECT_FALSE(fs::exists(root.file("env")));
    // No shell at all.
    fs::remove(stubs + "/sh");
    // With sh gone from the only folder in PATH, the failure is in starting the shell, which has a
    // message of its own.
    EXPECT_EQ(run(false).first, "could not run the installer: No such file or directory (os error 2)");
}

TEST_F(Update, TheAppKeepsTheToolCurrentWhereItRunsTheServer) {
    // With XDG_DATA_HOME unset, this is one of the places app_runs_server looks. It checks only
    // that the file exists, so an empty one will do.
    write_program(home + "/.local/share/applications/com.tessik.vorn.desktop", "");
    // Force does not get past the app's claim on the binary; it only affects the current version
    // passed on.
    const auto [failure, err] = run(true);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(err, "The Vorn app keeps this CLI up to date. Update the app to update it.\n");
    // The curl stub left no record, so update returned before any download.
    EXPECT_FALSE(fs::exists(root.file("curl-args")));
}

TEST_F(Update, AVornHomeOfTheUsersOwnAsksTheServerForItsVersion) {
    write_program(home + "/.local/share/applications/com.tessik.vorn.desktop", "");
    // The app is still found, but with this set update goes on and asks the vorn-serve beside the
    // binary for its version.
    setenv("VORN_HOME", root.file("vh").c_str(), 1);
    struct Case {
        std::string serve;  // the program text; empty for none
        std::string seen;
    };
    // In order: a version with blanks around it is trimmed and used; "dev" names no release; a
    // good answer with a failing exit status is dropped; and with no vorn-serve at all the tool's
    // own tag is kept.
    for (const Case& c :
         {Case{"#!/bin/sh\necho ' vorn-serve 0.21.3 '\n", "VORN_CURRENT_VERSION=cli-v0.21.3\n"},
          Case{"#!/bin/sh\necho 'vorn-serve dev'\n", "VORN_CURRENT_VERSION=unset\n"},
          Case{"#!/bin/sh\necho 'vorn-serve 0.21.3'; exit 1\n", "VORN_CURRENT_VERSION=unset\n"},
          Case{"", "VORN_CURRENT_VERSION=cli-v0.20.0\n"}}) {
        // Clears the previous round's program, so that the last case really has none. Removing a
        // missing file is no error here.
        fs::remove(bin + "/vorn-serve");
        if (!c.serve.empty()) write_program(bin + "/vorn-serve", c.serve);
        EXPECT_EQ(run(false).first, "");
        EXPECT_NE(env_seen().find(c.seen), std::string::npos) << c.serve;
    }
    // TearDown does not clear this one.
    unsetenv("VORN_HOME");
}

TEST_F(Update, WarnsWhenTheBackgroundServerRunsAReplacedProgram) {
    write_program(bin + "/vorn-serve", "#!/bin/sh\n");
    // Without a background server: no warning, whatever the script did.
    installer("touch -d '2001-01-01' '" + bin + "/vorn-serve'");
    // The file's time did change, but with no unit file update returns before comparing the times.
    EXPECT_EQ(run(false).second, "");
    // Where unit_path points while XDG_CONFIG_HOME is unset. Only its existence matters to update,
    // so it can be empty.
    write_program(home + "/.config/systemd/user/vorn-serve.service", "");
    // Left as it was: no warning.
    installer("exit 0");
    EXPECT_EQ(run(false).second, "");
    // Replaced: the warning with the restart command.
    installer("touch -d '2002-02-02' '" + bin + "/vorn-serve'");
    // The time goes from 2001 to 2002. Any difference counts, so a replacement dated long ago is
    // noticed too, and fixed dates keep the test independent of the clock.
    EXPECT_EQ(
        run(false).second,
        "The background server runs the old version until restarted, which stops running agents: systemctl --user restart vorn-serve.service\n");
    // Put there by the update, where there was none.
    fs::remove(bin + "/vorn-serve");
    installer("touch '" + bin + "/vorn-serve'");
    // No time before and some time after are unequal, so a first vorn-serve brings the warning as
    // well.
    EXPECT_NE(run(false).second, "");
}

}  // namespace
}  // namespace cli::maintenance
