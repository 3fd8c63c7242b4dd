/*
 * Checks the unit text at three levels: against a stored golden file, through the errors for paths
 * that must be refused, and by handing a real unit to systemd-analyze where that is installed. One
 * set of deliberately difficult paths feeds these tests, each changing only the field it is about.
 * The quoting function is also tested alone, with short inputs whose escapes are easy to read.
 */
#include "cli/service/systemd_unit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/support/error.h"
#include "cli/support/process.h"
#include "cli/testing/files.h"
#include "cli/testing/temp_folder.h"

namespace cli::service {
namespace {
using testing::read_whole;

// Blanks, "%", "&", "$", quotes, a backslash and non-ASCII, where the manager allows each.
UnitSettings awkward(const std::string& root) {
    // This folder holds no quote or backslash because it becomes part of the program's path, which
    // render_unit would refuse. Those characters go into the home folder and PATH instead. The
    // home folder also starts the log path, so the same text is exercised both bare and quoted.
    const std::string folder = root + "/My Tools 100% & more/Zoë $HOME";
    const std::string home = root + "/home \"q\" 'a' \\b/.vorn";
    return {.serve_program = folder + "/vorn-serve",
            .log_path = home + "/server.log",
            .path = folder + ":" + root + "/a \"b\"/.local/bin:/usr/bin",
            .vorn_home = home};
}

TEST(SystemdUnit, MatchesTheGoldenFile) {
    // The fixed root keeps the output identical on every machine; a temporary folder would change
    // the paths and never match the stored file.
    const std::string text = render_unit(awkward("/srv"), "/u/vorn-serve.service");
    EXPECT_EQ(text, read_whole(VORN_SOURCE_DIR "/testdata/vorn-serve.service"));
}

TEST(SystemdUnit, LeavesVornHomeOutWhenTheUserChoseNone) {
    UnitSettings settings = awkward("/srv");
    settings.vorn_home.reset();
    EXPECT_EQ(render_unit(settings, "/u").find("VORN_HOME"), std::string::npos);
}

TEST(SystemdUnit, RefusesPathsTheManagerCannotTake) {
    for (const std::string program :
         {"/a\"b/vorn-serve", "/a'b/vorn-serve", "/a\\b/vorn-serve", "/a\nb/vorn-serve"}) {
        UnitSettings settings = awkward("/srv");
        settings.serve_program = program;
        try {
            render_unit(settings, "/u/vorn-serve.service");
            // Reached only when nothing was thrown. It records the failure and lets the loop go on
            // to the remaining programs.
            ADD_FAILURE() << program;
        } catch (const Error& error) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(error.message().rfind(
                          "could not write /u/vorn-serve.service: systemd cannot start a program", 0),
                      0u);
            EXPECT_NE(error.message().find("vorn server run"), std::string::npos);
        }
    }
    // Starting again from valid settings leaves the log path as the sole reason to throw.
    UnitSettings settings = awkward("/srv");
    settings.log_path = "/a\nb/server.log";
    EXPECT_THROW(render_unit(settings, "/u"), Error);
    settings = awkward("/srv");
    // The byte 0xff occurs nowhere in valid UTF-8.
    settings.vorn_home = "/a\xff";
    EXPECT_THROW(render_unit(settings, "/u"), Error);
}

// The manager's own parser reads the unit we write, with every awkward path in place on disk.
TEST(SystemdUnit, PassesTheManagersOwnCheck) {
    if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0) GTEST_SKIP() << "no systemd-analyze";
    testing::TempFolder root;
    const UnitSettings settings = awkward(root.path());
    std::filesystem::create_directories(std::filesystem::path(settings.serve_program).parent_path());
    std::filesystem::create_directories(*settings.vorn_home);
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before its mode changes and the check runs. The check looks for an executable program at
    // this path.
    std::ofstream(settings.serve_program) << "#!/bin/sh\n";
    ::chmod(settings.serve_program.c_str(), 0755);
    const std::string unit = root.file("vorn-serve.service");
    std::ofstream(unit) << render_unit(settings, unit);
    // It needs a runtime folder of its own, not a running manager.
    const std::string runtime = root.file("runtime");
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const auto result = run_and_capture({"systemd-analyze", "--user", "verify", unit},
                                        CaptureOptions{.working_folder = root.path(), .capture_error = true});
    unsetenv("XDG_RUNTIME_DIR");
    // A fatal assertion, because the lines below dereference the result.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->succeeded()) << result->error_output;
    // The tool can warn about a line it ignores and still succeed, so silence is required too.
    EXPECT_EQ(result->error_output, "");

    // And it does catch a unit whose quoting is broken, so the check above means something.
    std::ofstream(unit) << "[Service]\nExecStart=\"" << settings.serve_program << "\n";
    const auto broken = run_and_capture({"systemd-analyze", "--user", "verify", unit},
                                        CaptureOptions{.working_folder = root.path(), .capture_error = true});
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->succeeded());
}

TEST(QuotedUnitWord, EscapesWhatTheParserWouldReadOtherwise) {
    EXPECT_EQ(quoted_unit_word("a b"), "\"a b\"");
    EXPECT_EQ(quoted_unit_word("50%"), "\"50%%\"");
    EXPECT_EQ(quoted_unit_word("say \"hi\" \\ ok"), "\"say \\\"hi\\\" \\\\ ok\"");
    // The C++ literal holds a real tab; the expected text holds a backslash, an x and two digits.
    EXPECT_EQ(quoted_unit_word("tab\there"), "\"tab\\x09here\"");
    EXPECT_EQ(quoted_unit_word("$HOME é"), "\"$HOME é\"");
}

}  // namespace
}  // namespace cli::service
