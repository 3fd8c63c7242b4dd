/*
 * Exercises the client over real Unix sockets: a fake app plays scripted exchanges and records the
 * request lines, and the tests compare both the decoded replies and the recorded bytes. Tests that
 * change the endpoint variables hold an Environment, which restores them. Where a test needs
 * another user id it forks, since the change cannot be undone, and the child reports through pipes
 * or its exit code. MACHINE is left unset in this program, because setting it would wrap the
 * requests of later call_app tests.
 */
#include "cli/app/client.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <pwd.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cli/support/error.h"
#include "cli/support/file_descriptor.h"
#include "cli/testing/fake_app.h"

namespace cli {
namespace {

using testing::FakeApp;

// Sets or unsets the variables the endpoint depends on for one test, and puts them back afterwards.
class Environment {
  public:
    // Remembers the values as they were, so it must be created before the first set(). An unset
    // variable is kept as nullopt, apart from one that is set but empty.
    Environment() {
        for (const char* name : names) {
            // The text is copied at once, because the pointer from getenv may go stale when setenv
            // changes the variable.
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Runs on an early return from a failed ASSERT too, so one failing test does not leave its
    // endpoint to the next.
    ~Environment() {
        for (const auto& [name, value] : saved_) set(name, value);
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    // Public because the forked child in NoHomeFolderMeansNoEndpoint clears the same list. A
    // variable that resolve_endpoint comes to depend on belongs here as well.
    static constexpr const char* names[] = {"VORN_ENDPOINT", "VORN_HOME", "HOME"};

  private:
    // Bare pointers are enough for the names, since they come from string literals that live as
    // long as the program.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Looked up at run time, as the expected path depends on who runs the tests. Returning a string
// copies the text out of the static storage that getpwuid may reuse.
std::string passwd_home() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? entry->pw_dir : "";
}

// Turns a call into text that can be compared. Only Error is caught; another exception type
// escapes and fails the test.
std::string failure_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.message();
    }
    // A call that wrongly succeeds then shows up as a readable mismatch.
    return "(no error)";
}

TEST(Endpoint, ResolvesFromTheEnvironmentInOrder) {
    Environment environment;
    using V = std::optional<std::string>;
    struct Case {
        V endpoint, home, user_home;
        std::string expected;
    };
    // The rows walk down the order of precedence. An empty or non-UTF-8 VORN_ENDPOINT is passed
    // over, so "" with "/h" gives /h/vorn.sock. A bad byte in VORN_HOME does not disqualify it:
    // \xFF is replaced by U+FFFD, the bytes EF BF BD. A trailing slash adds no second one, and an
    // empty HOME counts as unset, leaving the password entry.
    const Case cases[] = {
        {"/run/app.sock", "/h", "/u", "/run/app.sock"},
        {"relative/vorn.sock", std::nullopt, std::nullopt, "relative/vorn.sock"},
        {"", "/h", "/u", "/h/vorn.sock"},
        {"/not-utf8-\xFF", "/h/", "/u", "/h/vorn.sock"},
        {std::nullopt, "/h\xFF", "/u", "/h\xEF\xBF\xBD/vorn.sock"},
        {std::nullopt, "", "/home/u", "/home/u/.vorn/vorn.sock"},
        {std::nullopt, std::nullopt, "/home/u/", "/home/u/.vorn/vorn.sock"},
        {std::nullopt, std::nullopt, "", passwd_home() + "/.vorn/vorn.sock"},
        {std::nullopt, std::nullopt, std::nullopt, passwd_home() + "/.vorn/vorn.sock"},
    };
    // Each round sets all three variables, so nothing carries over from the row before.
    for (const auto& c : cases) {
        Environment::set("VORN_ENDPOINT", c.endpoint);
        Environment::set("VORN_HOME", c.home);
        Environment::set("HOME", c.user_home);
        EXPECT_EQ(resolve_endpoint(), c.expected) << c.expected;
    }
}

TEST(Endpoint, NoHomeFolderMeansNoEndpoint) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a password entry";
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // Dropping the user id is permanent for a process, so it happens in a child.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A user id that has no entry in the password database, and no HOME.
        for (const char* name : Environment::names) ::unsetenv(name);
        // Exit code 3 marks a failed setup, apart from 1 for an endpoint that was found after all.
        if (::setuid(54321) != 0) ::_exit(3);
        // Expectations that failed in the child would be lost to the parent's test run, so the
        // text is sent through the pipe and checked there.
        auto failure = failure_of([] { call_app(request::ListBots{}); });
        auto found = resolve_endpoint().has_value();
        ssize_t ignored = ::write(pipe_ends[1], failure.data(), failure.size());
        (void)ignored;
        ::_exit(found ? 1 : 0);
    }
    ::close(pipe_ends[1]);
    std::string message;
    char buffer[512];
    // Ends at end of file, which comes only when no write end is open; that is why the parent
    // closes its own copy first.
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(message, "could not work out where Vorn is listening");
}

TEST(Client, SendsOneLineAndDecodesTheReply) {
    FakeApp app;
    // Replies are queued before the calls, since each call blocks until it is answered.
    app.reply(R"({"status":"session","session":{"sessionId":"a1","title":"t","cwd":"/w","projectPath":"/p",)"
              R"("branch":null,"worktreeName":null,"status":"stopped","modified":"m"}})");
    app.reply(R"({"status":"error","message":"no such bot"})");

    auto reply = send_request(app.endpoint(), request::StopSession{{.session_id = "a1"}});
    // Stops the test here on another kind of reply, which std::get below would answer with an
    // exception.
    ASSERT_TRUE(std::holds_alternative<response::Session>(reply));
    EXPECT_EQ(std::get<response::Session>(reply).session.status, "stopped");

    Environment environment;
    Environment::set("VORN_ENDPOINT", app.endpoint());
    // An error reply is an answer like any other; the command decides what it means.
    EXPECT_EQ(call_app(request::RemoveBot{.bot = "b9"}), Response(response::Error{.message = "no such bot"}));

    // The version belongs to the command, 10 for one and 17 for the other. The line feed stands in
    // an ordinary literal because a raw one would keep the backslash as text.
    EXPECT_EQ(app.requests(), (std::vector<std::string>{R"({"v":10,"cmd":"stop_session","sessionId":"a1"})"
                                                        "\n",
                                                        R"({"v":17,"cmd":"remove_bot","bot":"b9"})"
                                                        "\n"}));
}

TEST(Client, ReadsOnlyTheFirstLineOfWhateverComesBack) {
    const std::string sent = R"({"status":"sent","queued":true})";
    std::string many_sessions = R"({"status":"listed","sessions":[)";
    // The doubled braces are fmt's escape for single ones; the two real placeholders take the
    // separating comma and the number.
    for (int i = 0; i < 300; ++i) {
        many_sessions +=
            fmt::format(R"({}{{"sessionId":"s{}","title":"a title long enough","cwd":"/w",)"
                        R"("projectPath":"/p","branch":null,"worktreeName":null,"status":"idle",)"
                        R"("modified":"2026-01-01T00:00:00Z"}})",
                        i == 0 ? "" : ",", i);
    }
    many_sessions += "]}";
    // The client receives at most 8192 bytes at a time, so more than 24576 bytes take at least
    // four reads to assemble.
    ASSERT_GT(many_sessions.size(), 3 * 8192u);

    struct Case {
        std::string name;
        testing::Exchange exchange;
        std::string outcome;  // the reply's status, or the error text
    };
    // The reply in `sent` is 31 characters long, so after a blank in column 32 the stray "ok"
    // starts at column 33. {"status":"sent"} ends at column 17, where the missing member is
    // noticed. Bytes after the line feed are dropped before the UTF-8 check, so bad ones there do
    // no harm, while \xC3\x28 inside the line is fatal: \xC3 needs a continuation byte, and \x28
    // is none.
    const Case cases[] = {
        {"no final line feed", testing::raw_reply(sent), "sent"},
        {"two lines", testing::raw_reply(sent + "\n" + R"({"status":"error","message":"x"})" + "\n"), "sent"},
        {"blanks and a carriage return", testing::raw_reply(sent + " \t \r\n"), "sent"},
        {"invalid UTF-8 after the line", testing::raw_reply(sent + "\n\xFF\xFE"), "sent"},
        {"a line over 8 KiB", testing::reply_line(many_sessions), "listed"},
        {"trailing garbage", testing::raw_reply(sent + " ok\n"),
         "could not parse the response: trailing characters at line 1 column 33"},
        {"invalid UTF-8", testing::raw_reply("{\"status\":\"error\",\"message\":\"\xC3\x28\"}\n"),
         "could not read the response: stream did not contain valid UTF-8"},
        {"an empty line", testing::raw_reply("\n"), "Vorn closed the connection without answering."},
        {"only blanks", testing::raw_reply(" \t\r\n"), "Vorn closed the connection without answering."},
        {"closed unanswered", testing::close_without_answer(),
         "Vorn closed the connection without answering."},
        {"a reply missing a member", testing::reply_line(R"({"status":"sent"})"),
         "could not parse the response: missing field `queued` at line 1 column 17"},
        {"not JSON", testing::reply_line("Internal Server Error"),
         "could not parse the response: expected value at line 1 column 1"},
    };
    FakeApp app;
    // All exchanges are queued first and used up in order, so the second loop must make one
    // connection for each case.
    for (const auto& c : cases) app.script(c.exchange);
    for (const auto& c : cases) {
        std::string outcome;
        try {
            // One request serves all the cases, because a reply is decoded without regard to what
            // was asked.
            auto reply = send_request(app.endpoint(), request::ListSessions{});
            outcome = response_status(reply);
            if (auto* listed = std::get_if<response::Listed>(&reply)) {
                // The full count shows that nothing was lost where one read ended and the next
                // began.
                EXPECT_EQ(listed->sessions.size(), 300u);
            }
        } catch (const Error& error) {
            outcome = error.what();
        }
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }
    // One request for each case also shows that a bad reply is not answered by trying again.
    EXPECT_EQ(app.requests().size(), std::size(cases));
}

TEST(Client, ReportsWhyItCouldNotConnect) {
    testing::TempFolder folder;
    const std::string not_running = "Vorn isn't running. Start the app and try again.";
    auto failure = [](const std::string& endpoint) {
        return failure_of([&] { send_request(endpoint, request::ListBots{}); });
    };

    // A missing socket file gives ENOENT and a refusing socket ECONNREFUSED; the user sees the
    // same advice for both.
    EXPECT_EQ(failure(folder.file("vorn.sock")), not_running);
    testing::RefusingSocket refusing;
    EXPECT_EQ(failure(refusing.endpoint()), not_running);
    // A regular file in the middle of the path gives ENOTDIR, number 20 on Linux, which takes the
    // general message with the system's own text.
    EXPECT_EQ(failure("/etc/passwd/vorn.sock"),
              "could not connect to Vorn at /etc/passwd/vorn.sock: Not a directory (os error 20)");
    // The length is passed because the string would otherwise end at the NUL: six characters, the
    // NUL and the "b" make 8.
    const std::string with_nul("/tmp/a\0b", 8);
    EXPECT_EQ(failure(with_nul),
              "could not connect to Vorn at " + with_nul + ": paths must not contain interior null bytes");

    // The address holds 103 bytes of path: one more is refused before anything is looked at.
    std::string folder_path = folder.path() + "/";
    // The 10 is the length of "/vorn.sock". With a folder path of 21 characters including its
    // slash, 72 letters bring it to 93 and the socket name to 103. The temporary path must stay
    // below 93 for this to work.
    folder_path += std::string(103 - folder_path.size() - 10, 'd');
    std::filesystem::create_directory(folder_path);
    const std::string longest = folder_path + "/vorn.sock";
    ASSERT_EQ(longest.size(), 103u);
    FakeApp app(longest);
    app.reply(R"({"status":"bots","bots":[]})");
    EXPECT_EQ(send_request(longest, request::ListBots{}), Response(response::Bots{}));
    const std::string too_long = folder_path + "/vorn.sockx";
    EXPECT_EQ(failure(too_long),
              "could not connect to Vorn at " + too_long + ": path must be shorter than SUN_LEN");
}

// The socket's permissions decide who reaches the app; the tool adds no check of who serves it.
TEST(Client, ReachesASocketServedByAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to serve a socket as another user";
    testing::TempFolder folder;
    // The child gives up root before it creates the socket, so its new user needs write access to
    // the folder.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const auto endpoint = folder.file("vorn.sock");
    // One pipe tells the parent that the socket is listening, the other brings back the request
    // that the child received.
    int ready[2], received[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(received), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setuid(54321) != 0) ::_exit(3);
        auto listener = testing::listen_at(endpoint);
        // Sent only once the socket listens; a parent that connected sooner would find no socket
        // file.
        ssize_t ignored = ::write(ready[1], "r", 1);
        FileDescriptor client(::accept(listener.get(), nullptr, nullptr));
        auto request = testing::read_request(client.get());
        const std::string reply = "{\"status\":\"error\",\"message\":\"served\"}\n";
        ignored = ::write(client.get(), reply.data(), reply.size());
        ignored = ::write(received[1], request.data(), request.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(received[1]);
    char byte;
    // Waits for the child. Should the child exit early, the read returns 0, as the parent's write
    // end is closed, and the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const Response reply = send_request(endpoint, request::ListServers{});
    EXPECT_EQ(std::get<response::Error>(reply).message, "served");
    std::string request;
    for (ssize_t n; (n = ::read(received[0], &byte, 1)) > 0;) request.push_back(byte);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(request, "{\"v\":9,\"cmd\":\"list_servers\"}\n");
    ::close(ready[0]);
    ::close(received[0]);
}

// A connect that a signal interrupts is made again, never taken for a connection; one that went through
// before the interruption is found connected.
TEST(Client, ConnectsAgainWhenASignalInterruptsConnecting) {
    struct Case {
        std::vector<int> errors;  // errno of each attempt, 0 for success
        int result;
        int attempts;
    };
    // Each list must end in something other than EINTR, because the loop would otherwise ask again
    // and read past its end. In the third case the refusal comes on the second attempt and is
    // returned as it is.
    const Case cases[] = {
        {{EINTR, 0}, 0, 2},      {{EINTR, EINTR, EISCONN}, 0, 3}, {{EINTR, ECONNREFUSED}, ECONNREFUSED, 2},
        {{EISCONN}, EISCONN, 1},  // connected before it was ever asked: not this call's doing
        {{ENOENT}, ENOENT, 1},
    };
    for (const auto& c : cases) {
        int attempts = 0;
        const int result = connect_retrying_interrupts([&] {
            const int error = c.errors[static_cast<std::size_t>(attempts++)];
            // Stands in for connect(): the reason goes into errno and the result is -1, which is
            // all that the retry loop looks at.
            errno = error;
            return error == 0 ? 0 : -1;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(attempts, c.attempts);
    }
}

TEST(Client, PermissionDeniedSaysTheAppMayWellBeRunning) {
    const std::string expected =
        "permission denied reaching Vorn at /s/vorn.sock. The app may well be running: a sandbox, or the filesystem permissions on that path, blocked the connection. If this command is sandboxed, retry this one command with escalated permissions.";
    EXPECT_EQ(connect_error_text("/s/vorn.sock", EACCES), expected);
    EXPECT_EQ(connect_error_text("/s/vorn.sock", EPERM), expected);
    // Placed after the checks of the text, so root still runs those and skips only the real
    // connection.
    if (::geteuid() == 0) GTEST_SKIP() << "root passes every permission check";
    FakeApp app;
    // Connecting to a Unix socket on Linux needs write permission on its file, which mode 0 takes
    // away.
    ASSERT_EQ(::chmod(app.endpoint().c_str(), 0), 0);
    auto message = failure_of([&] { send_request(app.endpoint(), request::ListBots{}); });
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // without repeating the advice that follows.
    EXPECT_EQ(message.rfind("permission denied reaching Vorn at " + app.endpoint() + ". ", 0), 0u) << message;
}

TEST(Client, RelativeEndpointIsTakenFromTheCurrentFolder) {
    FakeApp app;
    app.reply(R"({"status":"remote_access","on":true})");
    Environment environment;
    Environment::set("VORN_ENDPOINT", "vorn.sock");
    auto before = std::filesystem::current_path();
    // The relative name works because the fake app's socket is itself called vorn.sock, in the
    // folder entered here.
    std::filesystem::current_path(std::filesystem::path(app.endpoint()).parent_path());
    // Catching the Error here lets the test return to the old folder before it checks the outcome.
    auto reply = failure_of([] {
        EXPECT_EQ(call_app(request::SetRemoteAccess{.on = true}),
                  Response(response::RemoteAccess{.on = true}));
    });
    std::filesystem::current_path(before);
    EXPECT_EQ(reply, "(no error)");
}

// A signal that lands while the client waits in send() or recv() must not fail the exchange.
sem_t handled;
// sem_post is one of the few calls that POSIX allows inside a signal handler, so a semaphore does
// the counting.
void on_signal(int) {
    ::sem_post(&handled);
}

TEST(Client, CarriesOnWhenASignalInterruptsSendingOrReceiving) {
    ASSERT_EQ(::sem_init(&handled, 0, 0), 0);
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = 0;  // no SA_RESTART: blocked calls fail with EINTR
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    // The signal must reach the thread that is blocked in the client, and pthread_kill names it; a
    // signal sent to the process could land on another thread.
    pthread_t client = ::pthread_self();
    auto interrupt_client = [client] {
        ::pthread_kill(client, SIGUSR1);
        // Waits until the handler has run, so that two signals cannot merge into one. The wait can
        // itself be interrupted and is then repeated.
        while (::sem_wait(&handled) != 0) {
        }
    };
    FakeApp app;
    testing::Exchange exchange = testing::reply_line(R"({"status":"sent","queued":false})");
    // Before reading, the client is (most likely) blocked sending a request larger than the socket buffer;
    // before answering, it is blocked waiting for the reply.
    exchange.before_reading = interrupt_client;
    exchange.before_answering = interrupt_client;
    app.script(exchange);

    // 4 << 20 is 4194304 bytes, so sending takes several calls and an interruption can fall
    // between or within them.
    request::SendMessage message{.session_id = "s", .prompt = std::string(4 << 20, 'x')};
    EXPECT_EQ(send_request(app.endpoint(), message), Response(response::Sent{}));
    ASSERT_EQ(app.requests().size(), 1u);
    // Comparing the whole line shows that no part was skipped or sent twice after the
    // interruption.
    EXPECT_EQ(app.requests()[0], request_line(message));
    ::sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace cli
