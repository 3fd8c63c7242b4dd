/*
 * Checks how a command's project folder, calling session and machine suffix are worked out. The
 * project tests pass the working folder and the machine flag as arguments, so the paths they
 * expect depend on those and on HOME, which the fixture sets before each test. The git tests
 * create real repositories in temporary folders and need git to be installed. The session test
 * changes the process environment and unsets its variable at the end.
 */
#include "cli/commands/session_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cli/support/process.h"
#include "cli/testing/temp_folder.h"

namespace cli {
namespace {

std::optional<std::string> resolve(const char* project, bool on_machine = false,
                                   std::optional<std::string> working_folder = "/work/here") {
    return resolve_project_in(Path(project), on_machine, working_folder);
}

class ProjectOption : public ::testing::Test {
  protected:
    // The final 1 overwrites a HOME that is already set, so the expected paths do not depend on
    // who runs the tests.
    void SetUp() override { setenv("HOME", "/home/ada", 1); }
};

TEST_F(ProjectOption, IsMadeAbsoluteWithoutTouchingTheFileSystem) {
    EXPECT_EQ(resolve("repo"), "/work/here/repo");
    EXPECT_EQ(resolve("./a/./b//c"), "/work/here/a/b/c");
    // Folding this to "/work/up" would name another folder if "here" were a symbolic link.
    EXPECT_EQ(resolve("../up"), "/work/here/../up");
    EXPECT_EQ(resolve("/abs//path/"), "/abs/path/");
    EXPECT_EQ(resolve("//net/share"), "//net/share");
    EXPECT_EQ(resolve("."), "/work/here");
    // From the root folder: joining adds a second slash that is no network path.
    EXPECT_EQ(resolve("x", false, "/"), "/x");
    // The joined text is "//.", which has no component left once "." is dropped, so only the
    // leading slash remains.
    EXPECT_EQ(resolve(".", false, "/"), "/");
    EXPECT_EQ(resolve("a//b/", false, "/"), "/a/b/");
    EXPECT_EQ(resolve("//net/x", false, "/"), "//net/x");
    // Without a readable working folder a relative path is sent as typed.
    EXPECT_EQ(resolve("repo", false, std::nullopt), "repo");
}

TEST_F(ProjectOption, ExpandsALoneTildeComponentToTheHomeFolder) {
    EXPECT_EQ(resolve("~"), "/home/ada");
    EXPECT_EQ(resolve("~/code/vorn"), "/home/ada/code/vorn");
    EXPECT_EQ(resolve("~bob/code"), "/work/here/~bob/code");
}

TEST_F(ProjectOption, IsSentAsTypedForAnotherMachine) {
    EXPECT_EQ(resolve("~/code", true), "~/code");
    EXPECT_EQ(resolve("rel/./x", true), "rel/./x");
}

TEST_F(ProjectOption, ReplacesBytesThatAreNoText) {
    // The byte 0xFF cannot occur in UTF-8. The expected EF BF BD is the replacement character
    // U+FFFD.
    EXPECT_EQ(resolve("/a\xff"), "/a\xEF\xBF\xBD");
}

// ASSERT_TRUE needs a function returning void, and it leaves only this helper: the calling test
// goes on after a failure.
void git(const std::string& folder, std::vector<std::string> args) {
    args.insert(args.begin(), "git");
    const auto result = run_and_capture(args, folder);
    ASSERT_TRUE(result && result->succeeded()) << args[1];
}

TEST(GitProject, IsTheMainWorktreeOfTheCurrentRepository) {
    testing::TempFolder folder;
    // git reports the worktree with symbolic links resolved, so the expected path is made
    // canonical too.
    const std::string repo = std::filesystem::canonical(folder.path()).string() + "/repo";
    std::filesystem::create_directories(repo + "/deep/er");
    git(repo, {"init", "-q"});
    EXPECT_EQ(resolve_project_in(std::nullopt, false, repo + "/deep/er"), repo);
    // With --machine too: the folder is this machine's, and so is its repository.
    EXPECT_EQ(resolve_project_in(std::nullopt, true, repo), repo);
}

TEST(GitProject, IsNothingOutsideARepositoryOrInABareOne) {
    testing::TempFolder folder;
    EXPECT_EQ(resolve_project_in(std::nullopt, false, folder.path()), std::nullopt);
    const std::string bare = folder.path() + "/bare.git";
    std::filesystem::create_directories(bare);
    git(bare, {"init", "-q", "--bare"});
    // git marks a bare repository with a "bare" line in its first entry, which turns the answer
    // into nothing.
    EXPECT_EQ(resolve_project_in(std::nullopt, false, bare), std::nullopt);
}

TEST(CallingSession, IsTheEnvironmentsWhenItHoldsText) {
    setenv("VORN_SESSION_ID", "s42", 1);
    EXPECT_EQ(session_from_env(), "s42");
    setenv("VORN_SESSION_ID", "", 1);
    EXPECT_EQ(session_from_env(), std::nullopt);
    setenv("VORN_SESSION_ID", "s\xff", 1);
    EXPECT_EQ(session_from_env(), std::nullopt);
    unsetenv("VORN_SESSION_ID");
    EXPECT_EQ(session_from_env(), std::nullopt);
}

TEST(MachineSuffix, NamesTheMachineOfASessionElsewhere) {
    SessionSummary session;
    EXPECT_EQ(machine_suffix(session), "");
    session.machine = "studio";
    EXPECT_EQ(machine_suffix(session), " on studio");
}

}  // namespace
}  // namespace cli
