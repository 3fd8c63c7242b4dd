// The machine commands end to end: the real `vorn` binary against the fake desktop app, checking the
// request line, both output streams and the exit status. One case types the token at a real
// pseudo-terminal.

#include "cli/commands/machine_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "cli/commands/vorn_process.h"
#include "cli/support/file_descriptor.h"
#include "cli/testing/fake_app.h"
#include "cli/testing/temp_folder.h"

namespace cli {
namespace {

using testing::run_vorn;
using testing::VornRun;

// One machine as the app would describe it. `extra` is pasted in before the closing brace, so it
// must start with a comma, as in `,"error":"refused"`. `name` is pasted in raw as well, which lets
// a test pass JSON escapes through it.
std::string server_json(const std::string& name, const std::string& status, const std::string& extra = "") {
    return R"({"id":"id-)" + name + R"(","name":")" + name +
           R"(","address":"ws://10.0.0.9:7417","status":")" + status + "\"" + extra + "}";
}

// Wraps a machine in the reply that add, rm, rename, connect and disconnect expect.
std::string server_reply(const std::string& server) {
    return R"({"status":"server","server":)" + server + "}";
}

// Gives each test its own folder and its own fake app. A test queues replies with `app.reply`,
// runs `vorn` against the app's endpoint, then compares what the app received and what the process
// printed.
class MachineCommands : public ::testing::Test {
  protected:
    // `input` is the path of the file that becomes standard input; the default is empty input, so
    // a command that reads it sees the end at once. The process runs in the temporary folder, so a
    // relative name such as `bad` is found there.
    VornRun vorn(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
        return run_vorn(args, {{"VORN_ENDPOINT", app.endpoint()}}, {"VORN_HOME"}, folder.path(), input);
    }

    // A failed `EXPECT_EQ` does not stop the test, so the empty case returns an empty string
    // instead of indexing an empty vector.
    std::string only_request() {
        const auto requests = app.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? "" : requests[0];
    }

    // Binary mode keeps `\r\n` and invalid bytes as given. The stream is a temporary that closes
    // at the end of its statement, so the content is on file before `vorn` opens it.
    std::string file_with(const std::string& name, const std::string& content) {
        std::ofstream(folder.file(name), std::ios::binary) << content;
        return folder.file(name);
    }

    testing::TempFolder folder;
    testing::FakeApp app;
};

// The words after the name are separate arguments and must reach the app as one address. Standard
// error holds no prompt and the token is `null`, not an empty string.
TEST_F(MachineCommands, AddOverSshSendsTheLoginLineAndNoToken) {
    app.reply(
        server_reply(R"({"id":"1","name":"vps","address":"ssh -p 2222 user@host","status":"connected"})"));
    const VornRun run = vorn({"machine", "add", "vps", "ssh", "-p", "2222", "user@host"});
    EXPECT_EQ(only_request(),
              R"({"v":9,"cmd":"add_server","name":"vps","address":"ssh -p 2222 user@host","token":null})"
              "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Connecting to ssh -p 2222 user@host…\nAdded vps (ssh -p 2222 user@host).\n");
    EXPECT_EQ(run.exit_code, 0);
}

// Covers the three sources in turn: a file, piped input and empty input. Each run uses up one of
// the queued replies.
TEST_F(MachineCommands, AServerAddressTakesItsTokenWholeFromAFileOrFromInput) {
    app.reply(server_reply(server_json("mac", "connected")));
    app.reply(server_reply(server_json("mac", "connected")));
    app.reply(server_reply(server_json("mac", "connected")));
    // The carriage return and line feed must both show up in the request, which proves that
    // nothing on this side trims the token.
    const std::string token_file = file_with("token", "tok-1\r\n");
    EXPECT_EQ(
        vorn({"machine", "add", "--token-file", token_file, "mac", "wss://studio.example.net"}).exit_code, 0);
    // Piped input: no prompt, the first line as it came, line feed included.
    const VornRun piped =
        vorn({"machine", "add", "mac", "https://studio.example.net"}, file_with("in", "tok-2\nrest"));
    // The first address is the one typed, the second the one in the app's reply; the fake app
    // answers with a different address, so a mix-up would show.
    EXPECT_EQ(piped.err, "Connecting to https://studio.example.net…\nAdded mac (ws://10.0.0.9:7417).\n");
    EXPECT_EQ(vorn({"machine", "add", "mac", "http://h"}).exit_code, 0);  // empty input: an empty token
    const auto requests = app.requests();
    // An assertion that ends the test, because the lines below index all three requests.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(
        requests[0],
        R"({"v":9,"cmd":"add_server","name":"mac","address":"wss://studio.example.net","token":"tok-1\r\n"})"
        "\n");
    EXPECT_EQ(
        requests[1],
        R"({"v":9,"cmd":"add_server","name":"mac","address":"https://studio.example.net","token":"tok-2\n"})"
        "\n");
    // The token is `""` here and not `null`: a server address always sends a token, even an empty
    // one.
    EXPECT_EQ(requests[2], R"({"v":9,"cmd":"add_server","name":"mac","address":"http://h","token":""})"
                           "\n");
}

// Each case must fail on this side, with one line on standard error and exit status 1. The file
// `t` of the first case is never created, so its message also proves that the option is refused
// before the file is opened.
TEST_F(MachineCommands, AddRefusesATokenItCannotUseBeforeSendingAnything) {
    const struct {
        std::vector<std::string> args;
        // A path for standard input, except that `bad` stands for the file of that name in the
        // test's folder. With `/`, opening works and reading fails, which exercises the error path
        // of the read itself.
        std::string input;
        std::string err;
    } cases[] = {
        {{"machine", "add", "--token-file", "t", "vps", "user@host"},
         "/dev/null",
         "vorn: --token-file is for a ws:// address; an SSH machine's token is read over the login\n"},
        {{"machine", "add", "--token-file", "missing", "mac", "ws://h"},
         "/dev/null",
         "vorn: could not read missing: No such file or directory (os error 2)\n"},
        {{"machine", "add", "--token-file", "bad", "mac", "ws://h"},
         "/dev/null",
         "vorn: could not read bad: stream did not contain valid UTF-8\n"},
        {{"machine", "add", "mac", "ws://h"},
         "bad",
         "vorn: could not read the token: stream did not contain valid UTF-8\n"},
        {{"machine", "add", "mac", "ws://h"},
         "/",
         "vorn: could not read the token: Is a directory (os error 21)\n"},
        // Files and inputs without end are read no further than a token could be long.
        {{"machine", "add", "--token-file", "/dev/zero", "mac", "ws://h"},
         "/dev/null",
         "vorn: could not read /dev/zero: longer than any token (16 KiB at most)\n"},
        {{"machine", "add", "mac", "ws://h"},
         "/dev/zero",
         "vorn: could not read the token: longer than any token (16 KiB at most)\n"},
    };
    // Neither 0xFF nor 0xFE can occur anywhere in valid UTF-8, so the file fails the check
    // whatever surrounds them.
    file_with("bad", "\xff\xfe\n");
    for (const auto& c : cases) {
        // The folder's path is known only at run time, so the table holds the bare name and it is
        // resolved here.
        const std::string input = c.input == "bad" ? folder.file("bad") : c.input;
        const VornRun run = vorn(c.args, input);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.exit_code, 1);
    }
    // Checked once after the loop, as it covers all the cases: not one of them may have reached
    // the app.
    EXPECT_TRUE(app.requests().empty());
}

// Both machines carry an error, but only the one still connecting may show it; `old news` on the
// connected one has to stay out of the row.
TEST_F(MachineCommands, LsListsRowsWithTheirErrorsUnlessConnected) {
    app.reply(R"({"status":"servers","servers":[)" +
              server_json("vps", "connecting", R"(,"error":"timed out")") + "," +
              server_json("mac", "connected", R"(,"error":"old news")") + "]}");
    const VornRun run = vorn({"machine", "ls"});
    EXPECT_EQ(only_request(), R"({"v":9,"cmd":"list_servers"})"
                              "\n");
    EXPECT_EQ(run.out,
              "vps  ws://10.0.0.9:7417  connecting  — timed out\n"
              "mac  ws://10.0.0.9:7417  connected\n");
    EXPECT_EQ(run.err, "");
}

// The same empty list gives a note on standard error as text, with standard output left empty, and
// `[]` on standard output as JSON. The third reply has no `error` field, yet the JSON must list it
// as `null`, so readers find the same keys for each machine.
TEST_F(MachineCommands, LsOfNothingSaysSoOrPrintsAnEmptyArray) {
    app.reply(R"({"status":"servers","servers":[]})");
    app.reply(R"({"status":"servers","servers":[]})");
    app.reply(R"({"status":"servers","servers":[)" + server_json("vps", "connected") + "]}");
    const VornRun text = vorn({"machine", "ls"});
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "No machines.\n");
    EXPECT_EQ(vorn({"machine", "ls", "--json"}).out, "[]\n");
    EXPECT_EQ(
        vorn({"machine", "ls", "--json"}).out,
        "[\n  {\n    \"id\": \"id-vps\",\n    \"name\": \"vps\",\n    \"address\": \"ws://10.0.0.9:7417\",\n"
        "    \"status\": \"connected\",\n    \"error\": null\n  }\n]\n");
}

// One run of a command: what the app answers, the request expected without its line feed, and the
// whole of standard error. `exit_code` defaults to 0, so only the failing cases spell it out.
struct Confirmation {
    std::vector<std::string> args;
    std::string reply;
    std::string request;
    std::string err;
    int exit_code = 0;
};

TEST_F(MachineCommands, EachActionConfirmsWithTheMachineTheAppAnswered) {
    const Confirmation cases[] = {
        {{"machine", "rm", "vps"},
         server_reply(server_json("vps", "off", R"(,"unfinished":["Fix login","Docs"])")),
         R"({"v":9,"cmd":"remove_server","name":"vps"})",
         "Warning: 2 tasks on vps still looked unfinished (running, waiting on you, or an unmerged PR): \"Fix login\", \"Docs\". Anything still running keeps running there.\n"
         "Removed vps. Its tasks are cleared from this machine.\n"},
        {{"machine", "rm", "vps"},
         server_reply(server_json("vps", "off", R"(,"unfinished":["Only"])")),
         R"({"v":9,"cmd":"remove_server","name":"vps"})",
         "Warning: 1 task on vps still looked unfinished (running, waiting on you, or an unmerged PR): \"Only\". Anything still running keeps running there.\n"
         "Removed vps. Its tasks are cleared from this machine.\n"},
        {{"machine", "rename", "vps", ""},
         server_reply(server_json("10.0.0.9", "connected")),
         R"({"v":9,"cmd":"rename_server","name":"vps","newName":""})",
         "Renamed it 10.0.0.9.\n"},
        {{"machine", "connect", "vps"},
         server_reply(server_json("vps", "connected")),
         R"({"v":9,"cmd":"set_server_on","name":"vps","on":true})",
         "vps is connected.\n"},
        {{"machine", "connect", "vps"},
         server_reply(server_json("vps", "failed")),
         R"({"v":9,"cmd":"set_server_on","name":"vps","on":true})",
         "vorn: vps did not connect: failed\n",
         1},
        {{"machine", "connect", "vps"},
         server_reply(server_json("vps", "failed", R"(,"error":"refused")")),
         R"({"v":9,"cmd":"set_server_on","name":"vps","on":true})",
         "vorn: vps did not connect: refused\n",
         1},
        {{"machine", "disconnect", "vps"},
         server_reply(server_json("vps", "off")),
         R"({"v":9,"cmd":"set_server_on","name":"vps","on":false})",
         "vps is disconnected. `vorn machine connect vps` connects it again.\n"},
        {{"machine", "share", "on"},
         R"({"status":"machines_shared","on":true,"machines":["a","b"]})",
         R"({"v":14,"cmd":"share_machines","on":true})",
         "Sharing a, b with whoever holds this machine's token.\n"},
        {{"machine", "share", "on"},
         R"({"status":"machines_shared","on":true,"machines":[]})",
         R"({"v":14,"cmd":"share_machines","on":true})",
         "Sharing is on. There are no machines to share yet.\n"},
        {{"machine", "share", "on"},
         R"({"status":"machines_shared","on":false,"machines":["a"]})",
         R"({"v":14,"cmd":"share_machines","on":true})",
         "Machines are not shared.\n"},
        {{"machine", "share", "off"},
         R"({"status":"error","message":"no such thing"})",
         R"({"v":14,"cmd":"share_machines","on":false})",
         "vorn: no such thing\n",
         1},
        {{"machine", "rm", "vps"},
         R"({"status":"servers","servers":[]})",
         R"({"v":9,"cmd":"remove_server","name":"vps"})",
         "vorn: the app answered \"servers\" to a different command — versions may disagree\n",
         1},
    };
    // All replies are queued up front, in table order. This works because every case, failing ones
    // included, sends exactly one request; one that sent none or two would shift the rest.
    for (const auto& c : cases) app.reply(c.reply);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Confirmation& c = cases[i];
        // Names the request in each failure message, since the checks below are the same lines for
        // every case.
        SCOPED_TRACE(c.request);
        const VornRun run = vorn(c.args);
        // The app's list grows over the whole loop, so the request of case `i` sits at index `i`.
        EXPECT_EQ(app.requests()[i], c.request + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.exit_code, c.exit_code);
    }
}

// The global option is refused even for the harmless `machine ls`, and before the app is
// contacted.
TEST_F(MachineCommands, MachineCommandsRefuseMachine) {
    const VornRun run = vorn({"--machine", "vps", "machine", "ls"});
    EXPECT_EQ(run.err, "vorn: --machine takes session, draft, issue, browser, share and bot commands\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(app.requests().empty());
}

// Everything the terminal shows until the program ends.
std::string screen_until_exit(int master, pid_t child, int& status) {
    std::string screen;
    char buffer[256];
    while (true) {
        pollfd fd{master, POLLIN, 0};
        // Waits at most 200 ms, so that a silent child can't block the read and keep the loop from
        // noticing its exit.
        if (poll(&fd, 1, 200) == 1) {
            const ssize_t count = read(master, buffer, sizeof buffer);
            if (count > 0) {
                screen.append(buffer, static_cast<std::size_t>(count));
                // Goes back for more output before looking at the child, so text already waiting
                // is read ahead of the exit check.
                continue;
            }
        }
        // With `WNOHANG` the call returns 0 while the child still runs, and the loop goes round
        // again. Success also reaps the child, so it must not be waited for a second time.
        if (waitpid(child, &status, WNOHANG) == child) return screen;
    }
}

// Needs a real terminal because the prompt and the switched-off echo depend on one. The steps must
// keep their order: start `vorn`, see the prompt, see the echo go off, type, then collect the rest
// of the screen.
TEST_F(MachineCommands, ATokenTypedAtATerminalIsPromptedForAndNeverShown) {
    // The app's name for it would retitle the terminal if it reached it raw.
    app.reply(server_reply(server_json("mac\\u001b]0;owned\\u0007", "connected")));
    int master_fd = -1, slave_fd = -1;
    ASSERT_EQ(openpty(&master_fd, &slave_fd, nullptr, nullptr, nullptr), 0);
    FileDescriptor master(master_fd), slave(slave_fd);

    // vorn's standard input and error are the terminal, as in a shell; its output goes to a file.
    const std::string out = folder.file("out");
    // Kept in a variable of its own because `envp` holds a pointer into it, which has to stay
    // valid until the process is spawned.
    const std::string endpoint = "VORN_ENDPOINT=" + app.endpoint();
    char* argv[] = {const_cast<char*>(VORN_BINARY),
                    const_cast<char*>("machine"),
                    const_cast<char*>("add"),
                    const_cast<char*>("mac"),
                    const_cast<char*>("ws://10.0.0.9:7417"),
                    nullptr};
    // This is the child's whole environment; nothing is inherited from the test's own.
    char* envp[] = {const_cast<char*>(endpoint.c_str()), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, slave.get(), STDIN_FILENO);
    // Sending standard output to a file means the screen holds only what goes through standard
    // error and the terminal's own echo.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_adddup2(&files, slave.get(), STDERR_FILENO);
    pid_t child = 0;
    // `posix_spawn` returns the error number itself instead of setting `errno`, so 0 is the
    // success value to compare with.
    ASSERT_EQ(posix_spawn(&child, VORN_BINARY, &files, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&files);

    std::string screen;
    char buffer[256];
    // Searches all the text so far, not the latest piece, because the prompt may arrive split over
    // several reads.
    while (screen.find(token_prompt) == std::string::npos) {
        const ssize_t count = read(master.get(), buffer, sizeof buffer);
        ASSERT_GT(count, 0);
        screen.append(buffer, static_cast<std::size_t>(count));
    }
    // The prompt is up; wait for the echo to be off before typing, as the line discipline echoes on arrival.
    termios before;
    // Terminal settings belong to the terminal and not to a descriptor, so the test's slave side
    // shows what `vorn` changed. It polls every millisecond and gives up after 5000 tries, about
    // five seconds.
    for (int waited = 0; tcgetattr(slave.get(), &before) == 0 && (before.c_lflag & ECHO) != 0; ++waited) {
        ASSERT_LT(waited, 5000) << "the echo was never switched off";
        usleep(1000);
    }
    const std::string typed = "typed-secret\n";
    // What is written to the master arrives at `vorn` as keyboard input; the line feed plays the
    // part of Enter.
    ASSERT_EQ(write(master.get(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    int status = 0;
    // Appended to the earlier text, so the search for the secret covers everything shown since the
    // start.
    screen += screen_until_exit(master.get(), child, status);

    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(screen.find("typed-secret"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Added mac\\x1b]0;owned\\x07 (ws://10.0.0.9:7417)."), std::string::npos) << screen;
    // The typed line feed is part of the token that is sent, just as with piped input.
    EXPECT_EQ(
        only_request(),
        R"({"v":9,"cmd":"add_server","name":"mac","address":"ws://10.0.0.9:7417","token":"typed-secret\n"})"
        "\n");
    // Asked after `vorn` has ended, which works because the test still holds the slave side open.
    // Echo must be on again, or the user's shell would be left typing blind.
    termios settings;
    ASSERT_EQ(tcgetattr(slave.get(), &settings), 0);
    EXPECT_NE(settings.c_lflag & ECHO, 0u);
}

}  // namespace
}  // namespace cli
