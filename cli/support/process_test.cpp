#include "cli/support/process.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(RunAndCapture, CapturesStandardOutputAndTheExitStatus) {
    const auto result = run_and_capture({"sh", "-c", "printf 'a b\\n'; echo oops >&2; exit 3"});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->exit_code, 3);
    EXPECT_EQ(result->output, "a b\n");  // standard error is not mixed in
}

TEST(RunAndCapture, PassesArgumentsAsTheyAreWithoutAShell) {
    const auto result = run_and_capture({"printf", "%s|", "$HOME", "a b", "*"});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->succeeded());
    EXPECT_EQ(result->output, "$HOME|a b|*|");
}

TEST(RunAndCapture, RunsInTheGivenFolderWithNoInput) {
    const auto result = run_and_capture({"sh", "-c", "pwd; cat"}, "/");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->output, "/\n");
}

TEST(RunAndCapture, SaysWhenAProgramCannotBeStarted) {
    EXPECT_FALSE(run_and_capture({"vorn-no-such-program-here"}));
    EXPECT_FALSE(run_and_capture({}));
}

TEST(RunAndCapture, ReportsASignalAsNoExit) {
    const auto result = run_and_capture({"sh", "-c", "kill -TERM $$"});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->exited);
    EXPECT_FALSE(result->succeeded());
}

}  // namespace
}  // namespace cli
