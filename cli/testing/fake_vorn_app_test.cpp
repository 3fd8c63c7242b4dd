/*
 * End-to-end checks of the fake app: each test spawns the real program, then talks to its socket
 * through the client's send_request. run_fake_app starts the program and waits for it to exit, and
 * outcome turns one request into a single string to compare. Order matters throughout, because
 * each connection uses up the next exchange of the script.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "cli/app/client.h"
#include "cli/support/error.h"
#include "cli/testing/temp_folder.h"

extern char** environ;

namespace cli::testing {
namespace {

// Runs the fake app program to its end and returns what it printed.
std::string run_fake_app(std::vector<std::string> arguments) {
    // The program's path goes first: it serves both as argv[0] and as the path posix_spawn
    // executes.
    arguments.insert(arguments.begin(), FAKE_VORN_APP);
    std::vector<char*> argv;
    // These pointers reach into `arguments`, so its strings must stay untouched until the spawn.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    // O_CLOEXEC keeps the original ends out of the child; the dup2 below makes a copy without that
    // flag, as its stdout.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string printed;
    char buffer[256];
    // The end of file comes only when no copy of the write end is left, so the forked server has
    // to let go of its stdout or this loop would wait for the whole script.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    return printed;
}

// Sends one request and gives the reply's status, or the error's message if the client throws, so
// that successes and failures compare alike.
std::string outcome(const std::string& endpoint) {
    try {
        return std::string(response_status(send_request(endpoint, request::ListBots{})));
    } catch (const Error& error) {
        return error.message();
    }
}

TEST(FakeVornApp, ServesItsScriptAndLogsEachRequest) {
    TempFolder folder;
    const auto socket = folder.file("vorn.sock");
    const auto log = folder.file("requests.log");
    {
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the program reads it.
        std::ofstream(folder.file("reply")) << R"({"status":"remote_access","on":true})"
                                            << "   \n";
    }
    // Returns once the socket listens, leaving the server running in the background.
    auto pid = run_fake_app({"--socket", socket, "--log", log, "--reply", R"({"status":"bots","bots":[]})",
                             "--raw", R"({"status":"sent","queued":true}\n\xff)", "--raw-file",
                             folder.file("reply"), "--close"});
    EXPECT_GT(std::stoi(pid), 0);

    EXPECT_EQ(outcome(socket), "bots");
    // The raw string keeps its backslashes for the program to undo; the stray byte 0xff after the
    // line feed must not spoil the reply.
    EXPECT_EQ(outcome(socket), "sent");
    EXPECT_EQ(outcome(socket), "remote_access");
    EXPECT_EQ(outcome(socket), "Vorn closed the connection without answering.");

    // The server logs a request before it answers or closes, so all four are in the file by now.
    std::ifstream file(log, std::ios::binary);
    std::string logged{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string line = R"({"v":17,"cmd":"list_bots"})"
                       "\n";
    EXPECT_EQ(logged, line + line + line + line);
}

TEST(FakeVornApp, RefuseLeavesASocketNobodyListensOn) {
    TempFolder folder;
    const auto socket = folder.file("vorn.sock");
    // --refuse returns before the fork, so no process id is printed.
    EXPECT_EQ(run_fake_app({"--socket", socket, "--refuse"}), "");
    EXPECT_EQ(outcome(socket), "Vorn isn't running. Start the app and try again.");
}

}  // namespace
}  // namespace cli::testing
