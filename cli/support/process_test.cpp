/*
 * Runs real programs, mostly small sh scripts, and checks what comes back: captured bytes, exit
 * code or signal, and the reason for a failed start. Several cases move far more data than a pipe
 * holds, so an exchange that served one stream at a time would hang instead of failing an
 * assertion. The tests need sh and the usual command-line tools on PATH, and the attached run also
 * needs a writable /tmp.
 */
#include "cli/support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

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
    // A shell would have expanded $HOME and the star and split nothing else; printf repeats its
    // format for each argument, so the bars show where every argument ends.
    const auto result = run_and_capture({"printf", "%s|", "$HOME", "a b", "*"});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->succeeded());
    EXPECT_EQ(result->output, "$HOME|a b|*|");
}

TEST(RunAndCapture, RunsInTheGivenFolderWithNoInput) {
    // cat returns at once because standard input is the null device, leaving only what pwd
    // printed.
    const auto result = run_and_capture({"sh", "-c", "pwd; cat"}, "/");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->output, "/\n");
}

TEST(RunAndCapture, SaysWhenAProgramCannotBeStarted) {
    EXPECT_FALSE(run_and_capture({"vorn-no-such-program-here"}));
    // An empty list is refused before any pipe is opened, since there is no argv[0] to look up.
    EXPECT_FALSE(run_and_capture({}));
}

TEST(RunAndCapture, ReportsASignalAsNoExit) {
    // $$ is the shell's own process id, so the started program itself dies by the signal.
    const auto result = run_and_capture({"sh", "-c", "kill -TERM $$"});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->exited);
    EXPECT_FALSE(result->succeeded());
}

TEST(RunAndCapture, CapturesStandardErrorApartWhenAsked) {
    const auto result =
        run_and_capture({"sh", "-c", "echo out; echo 'Failed to connect' >&2; exit 1"},
                        CaptureOptions{.working_folder = std::nullopt, .capture_error = true});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->output, "out\n");
    EXPECT_EQ(result->error_output, "Failed to connect\n");
}

TEST(RunAndCapture, ReadsBothStreamsWithoutStallingOnAFullPipe) {
    // 1 MiB on standard error before anything on standard output: reading one stream alone would hang.
    const auto result =
        run_and_capture({"sh", "-c", "head -c 1048576 /dev/zero >&2; echo done"},
                        CaptureOptions{.working_folder = std::nullopt, .capture_error = true});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error_output.size(), 1048576u);
    EXPECT_EQ(result->output, "done\n");
}

TEST(RunAndCapture, GivesTheReasonAProgramCannotStart) {
    int error = 0;
    EXPECT_FALSE(run_and_capture({"vorn-no-such-program-here"}, CaptureOptions{}, &error));
    EXPECT_EQ(error, ENOENT);
}

TEST(ExitStatusText, NamesTheCodeOrTheSignal) {
    const auto exited = run_and_capture({"sh", "-c", "exit 3"});
    ASSERT_TRUE(exited);
    EXPECT_EQ(exit_status_text(*exited), "exit status: 3");
    const auto killed = run_and_capture({"sh", "-c", "kill -KILL $$"});
    ASSERT_TRUE(killed);
    EXPECT_EQ(killed->signal, 9);
    EXPECT_EQ(exit_status_text(*killed), "signal: 9 (SIGKILL)");
}

TEST(RunAttached, PassesTheChangedEnvironmentAndInput) {
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char folder_template[] = "/tmp/vorn-process-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    const std::string input = folder + "/in";
    std::ofstream(input) << "typed";
    // Both are set in this process: one shows that untouched variables pass through, the other
    // that unset removes them.
    setenv("VORN_TEST_KEPT", "kept", 1);
    setenv("VORN_TEST_REMOVED", "removed", 1);
    // Close-on-exec does not keep the child from reading it: the copy made on descriptor 0 is
    // without the flag.
    const int input_fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input_fd, 0);
    // Nothing is captured in an attached run, so the script writes to a file. Its path is the
    // argument after the script, which sh sees as $0. ${NAME-unset} prints the word only when the
    // variable is missing, not when it is merely empty.
    const auto result = run_attached(
        {"sh", "-c",
         "{ echo \"$VORN_TEST_KEPT|${VORN_TEST_REMOVED-unset}|$VORN_TEST_ADDED\"; cat; } > \"$0\"; exit 4",
         folder + "/out"},
        EnvironmentChanges{.set = {{"VORN_TEST_ADDED", "added"}}, .unset = {"VORN_TEST_REMOVED"}}, input_fd);
    // Still open after the run, since run_attached leaves the descriptor to its caller.
    close(input_fd);
    ASSERT_TRUE(result);
    EXPECT_EQ(exit_status_text(*result), "exit status: 4");
    std::stringstream written;
    written << std::ifstream(folder + "/out").rdbuf();
    EXPECT_EQ(written.str(), "kept|unset|added\ntyped");
    std::system(("rm -rf " + folder).c_str());
}

TEST(RunAndCapture, FeedsStandardInputWhileCollectingBothOutputs) {
    // cat finishes only once the write end is closed after the last byte, so getting a result at
    // all shows that the input was ended.
    const auto result = run_and_capture({"sh", "-c", "cat; echo oops >&2; exit 4"},
                                        CaptureOptions{.capture_error = true, .input = "header = \"x\"\n"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exit_code, 4);
    EXPECT_EQ(result->output, "header = \"x\"\n");
    EXPECT_EQ(result->error_output, "oops\n");
    EXPECT_EQ(result->io_error, 0);
}

TEST(RunAndCapture, MovesLargeInputAndOutputAtOnceWithoutBlocking) {
    // Far more than a pipe holds in each direction: writing first and reading after would deadlock.
    std::string input(4 << 20, 'x');
    for (std::size_t i = 0; i < input.size(); i += 4096) input[i] = '\n';
    // tee sends each block to both outputs while it is still reading, which keeps all three pipes
    // busy together.
    const auto result = run_and_capture({"sh", "-c", "tee /dev/stderr"},
                                        CaptureOptions{.capture_error = true, .input = input});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->succeeded());
    EXPECT_EQ(result->output, input);
    EXPECT_EQ(result->error_output, input);
}

TEST(RunAndCapture, AProgramThatClosesItsInputEarlyIsAWriteErrorNotTheEndOfTheTool) {
    // Without SIGPIPE blocked, the write would end this test program.
    const auto result = run_and_capture({"sh", "-c", "exec 0<&-; echo bye"},
                                        CaptureOptions{.input = std::string(4 << 20, 'x')});
    ASSERT_TRUE(result);
    // 4 MiB cannot fit in the pipe, so part of it is still unwritten when the reading end goes
    // away. The output is collected all the same.
    EXPECT_EQ(result->io_error, EPIPE);
    EXPECT_EQ(result->output, "bye\n");
    sigset_t pending;  // and no SIGPIPE is left waiting for later
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(RunAndCapture, EmptyInputIsAnImmediateEnd) {
    // An empty string is still an input: it goes through a pipe that is closed without data, where
    // no input at all would mean the null device.
    const auto result = run_and_capture({"cat"}, CaptureOptions{.input = ""});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->succeeded());
    EXPECT_EQ(result->output, "");
}

}  // namespace
}  // namespace cli
