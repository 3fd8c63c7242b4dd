// The server commands, login and logout: assistants, logout and pairing end to end with the real `vorn`
// binary; login in this process against the fake app, on a clock the test moves, so that its 2-second
// polls and its deadline take no real time.

#include "cli/commands/server_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "cli/commands/pairing.h"
#include "cli/commands/qr_reader.h"
#include "cli/commands/vorn_process.h"
#include "cli/support/error.h"
#include "cli/testing/fake_app.h"
#include "cli/testing/temp_folder.h"

namespace cli {
namespace {

using testing::run_vorn;
using testing::VornRun;

// Written out here and not taken from the service code, so a change to what the commands print
// shows up as a failure. They are expected although the output is captured.
constexpr const char* dim = "\x1b[2m";
constexpr const char* reset = "\x1b[0m";

// Runs the real binary against a fake app that lives as long as the test. Replies are queued
// before the command that uses them and are handed out in order, one for each request, so a test
// must queue them in the order its commands will ask.
class ServerCommands : public ::testing::Test {
  protected:
    VornRun vorn(const std::vector<std::string>& args,
                 std::vector<std::pair<std::string, std::string>> env = {}) {
        // Added for each run, so the child process talks to this fixture's app and not to one that
        // is really running on the machine.
        env.emplace_back("VORN_ENDPOINT", app.endpoint());
        return run_vorn(args, env, {"VORN_HOME"}, folder.path());
    }

    testing::TempFolder folder;
    testing::FakeApp app;
};

// Takes the minutes as finished text, so the expected value is stated by each test and not
// computed with the same division as the code under test.
std::string pairing_text(const std::string& minutes, const std::string& access) {
    return "In Grok, Claude or ChatGPT, add a custom connector with this URL:\n\n   https://mcp.example.net/mcp\n\n"
           "When it asks you to sign in, enter this code:\n\n   ABCD-1234\n\n" +
           std::string(dim) + "Good once, for " + minutes + " minutes. " + access + reset + "\n";
}

TEST_F(ServerCommands, AssistantAddPrintsTheConnectorAndItsCode) {
    app.reply(R"({"status":"assistant_pairing","url":"https://mcp.example.net/mcp","code":"ABCD-1234",)"
              R"("expires_in_secs":600,"read_only":true})");
    // Answers the second command. 59 seconds is just under a minute, which pins the rounding down:
    // 59 / 60 prints as "0".
    app.reply(R"({"status":"assistant_pairing","url":"https://mcp.example.net/mcp","code":"ABCD-1234",)"
              R"("expires_in_secs":59,"read_only":false})");
    const VornRun read_only = vorn({"server", "assistant", "add", "--read-only"});
    EXPECT_EQ(read_only.err,
              std::string(dim) +
                  "Starting the public address if it is off. The first time takes about a minute." + reset +
                  "\n");
    EXPECT_EQ(read_only.out, pairing_text("10", "Read-only: it can list and read sessions."));
    EXPECT_EQ(read_only.exit_code, 0);
    // The printing follows the answer: `ls` answered with a pairing prints the pairing.
    const VornRun listed = vorn({"server", "assistant", "ls"});
    EXPECT_EQ(listed.out,
              pairing_text(
                  "0", "Full access: it can start, message and stop sessions, and answer their questions."));
    EXPECT_EQ(listed.err, "");
    // Both commands have ended by now, so the log is complete: one request each, and the
    // `--read-only` flag arrives as `readOnly`.
    const auto requests = app.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "{\"v\":15,\"cmd\":\"pair_assistant\",\"readOnly\":true}\n");
    EXPECT_EQ(requests[1], "{\"v\":15,\"cmd\":\"list_assistants\"}\n");
}

TEST_F(ServerCommands, AssistantListsAndRevokes) {
    // The three `lastUsed` values take the three paths through the date cut: a timestamp loses
    // everything from its "T", "never" has no capital "T" and stays whole, and an empty one leaves
    // the line ending in a blank.
    app.reply(
        R"({"status":"assistants","assistants":[)"
        R"({"id":"a1","name":"Claude","access":"full","created":"2026-01-01T00:00:00Z","lastUsed":"2026-02-03T04:05:06Z"},)"
        R"({"id":"a2","name":"Grok","access":"read-only","created":"x","lastUsed":"never"},)"
        R"({"id":"a3","name":"New","access":"full","created":"x","lastUsed":""}]})");
    // The answer to the revocation is the list that is left. Being empty, it gives both the
    // "Signed out." note on stderr and the hint about connecting one on stdout.
    app.reply(R"({"status":"assistants","assistants":[]})");
    app.reply(R"({"status":"error","message":"no assistant a9"})");
    app.reply(R"({"status":"unlinked","org":{"name":"Acme","slug":"acme","site":"s"}})");
    const VornRun listed = vorn({"server", "assistant", "ls"});
    EXPECT_EQ(listed.out,
              "a1  Claude  full  last used 2026-02-03\n"
              "a2  Grok  read-only  last used never\n"
              "a3  New  full  last used \n");
    const VornRun revoked = vorn({"server", "assistant", "revoke", "a1"});
    EXPECT_EQ(revoked.err, "Signed out.\n");
    EXPECT_EQ(revoked.out, "No assistants connected. Connect one: vorn server assistant add\n");
    EXPECT_EQ(app.requests()[1], "{\"v\":15,\"cmd\":\"revoke_assistant\",\"id\":\"a1\"}\n");
    const VornRun refused = vorn({"server", "assistant", "revoke", "a9"});
    EXPECT_EQ(refused.err, "vorn: no assistant a9\n");
    EXPECT_EQ(refused.exit_code, 1);
    // Takes the fourth reply, which is well formed but belongs to a logout. It is neither an
    // error, a pairing nor a list, so the command must fail and print nothing on stdout.
    const VornRun odd = vorn({"server", "assistant", "ls"});
    EXPECT_EQ(
        odd.err,
        "vorn: unexpected answer from the server: Unlinked { org: LinkedOrg { name: \"Acme\", slug: \"acme\", site: \"s\" }, warning: None }\n");
    EXPECT_EQ(odd.out, "");
    EXPECT_EQ(odd.exit_code, 1);
}

TEST_F(ServerCommands, LogoutSaysWhatItUnlinkedAndPassesOnAWarning) {
    app.reply(
        R"({"status":"unlinked","org":{"name":"Acme","slug":"acme","site":"s"},"warning":"Sessions stay."})");
    // A valid reply of the wrong kind for the second logout, which shows that `exchange` checks
    // the type and does not take whatever parses.
    app.reply(R"({"status":"link_status","pending":false})");
    const VornRun run = vorn({"logout"});
    // The `v` member differs by command: 16 here and for the other link requests, 15 for the
    // assistant ones.
    EXPECT_EQ(app.requests()[0], "{\"v\":16,\"cmd\":\"logout\"}\n");
    EXPECT_EQ(run.out, "Unlinked from Acme.\n");
    EXPECT_EQ(run.err, "Sessions stay.\n");
    EXPECT_EQ(run.exit_code, 0);
    const VornRun odd = vorn({"logout"});
    EXPECT_EQ(
        odd.err,
        "vorn: unexpected answer from the server: LinkStatus { linked: None, pending: false, error: None }\n");
}

TEST_F(ServerCommands, TheseCommandsNeverRunOnAnotherMachine) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--machine", "vps", "login"},
                                               {"--machine", "vps", "server", "pair"},
                                               {"--machine", "vps", "upload", "a"}}) {
        // No reply is queued for these runs. The refusal has to come before any request is sent,
        // which the empty log after the loop confirms.
        const VornRun run = vorn(args);
        EXPECT_EQ(run.err, "vorn: --machine takes session, draft, issue, browser, share and bot commands\n");
        EXPECT_EQ(run.exit_code, 1);
    }
    EXPECT_TRUE(app.requests().empty());
}

// A Vorn home with the server's files, and a stand-in systemctl that reports this test as the running
// server, so the public address counts as the live one.
class ServerPair : public ServerCommands {
  protected:
    void SetUp() override {
        home = folder.file("home");
        bin = folder.file("bin");
        mkdir(home.c_str(), 0700);
        mkdir(bin.c_str(), 0755);
        // The doubled backslashes leave `\n` in the script for the shell's printf to expand. The
        // process id is written in as a number when the file is made, so it is this test's and not
        // that of the shell running the script.
        std::ofstream(bin + "/systemctl")
            << "#!/bin/sh\nprintf 'LoadState=loaded\\nActiveState=active\\nMainPID=" << getpid() << "\\n'\n";
        // The stream above was a temporary and is closed by now, so the script is complete before
        // it is made executable; without that bit it could not be run from PATH.
        chmod((bin + "/systemctl").c_str(), 0755);
    }

    // Opening the file truncates it, so a later call replaces the earlier content, which the tests
    // that go through several states rely on.
    void write(const std::string& name, const std::string& content) {
        std::ofstream(home + "/" + name) << content;
    }

    VornRun pair() {
        return vorn({"server", "pair"}, {{"VORN_HOME", home}, {"PATH", bin + ":/usr/bin:/bin"}});
    }

    std::string home, bin;
};

TEST_F(ServerPair, ShowsTheAddressOnlyAsACodeThatScans) {
    write("tunnel-url", "  https://studio.example.net/https://x\n");
    write("serve-token", "tok/+=\n");
    const VornRun run = pair();
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string tail =
        std::string("\n\nPoint the iPhone's Camera at this, or scan it from Vorn's Add server.\n\n") + dim +
        "Anyone holding it can use this server." + reset + "\n";
    // Has to stop the test on a mismatch: the next line subtracts the tail's length from the
    // output's, which would wrap around if the output were shorter.
    ASSERT_TRUE(run.out.ends_with(tail)) << run.out;
    const std::string drawing = run.out.substr(0, run.out.size() - tail.size());
    // `computer_name` runs here on the same machine as the binary, so both sides arrive at the
    // same name without the test fixing one.
    const std::string expected =
        pairing_address("https://studio.example.net/https://x", "tok/+=", computer_name());
    EXPECT_EQ(testing::scan_drawing(drawing), std::vector<std::string>{expected});
    EXPECT_EQ(run.out.find("vorn://"), std::string::npos);  // never as text
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(app.requests().empty());  // the desktop app is not asked
}

TEST_F(ServerPair, NeedsThePublicAddressFirstThenTheToken) {
    // Neither file exists yet, so this also fixes the order of the checks: the missing address is
    // reported, not the missing token.
    EXPECT_EQ(pair().err, "vorn: the server has no public address yet. Turn it on: vorn server tunnel on\n");
    // A file of nothing but white space counts as no address, even with a token in place.
    write("tunnel-url", " \n\n");
    write("serve-token", "tok");
    EXPECT_EQ(pair().err, "vorn: the server has no public address yet. Turn it on: vorn server tunnel on\n");
    write("tunnel-url", "https://studio.example.net");
    write("serve-token", "  \n");
    const VornRun run = pair();
    EXPECT_EQ(run.err, "vorn: the server has no token yet; start it first: vorn server start\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 1);
}

// A server run in the foreground, where there is no user manager or it does not hold the server: the
// address file is what pairing goes by.
TEST_F(ServerPair, WorksWithoutAUserManagerOrAUnitThatRuns) {
    write("tunnel-url", "https://studio.example.net\n");
    write("serve-token", "tok\n");
    // In the first two cases systemctl itself fails, for lack of a bus or of its variables. In the
    // third it works but knows no such unit and reports process 0. Pairing has to succeed in all
    // three, with nothing on stderr.
    for (
        const std::string systemctl :
        {"echo 'Failed to connect to bus: No medium found' >&2; exit 1",
         "echo 'Failed to connect to user scope bus via local transport: $DBUS_SESSION_BUS_ADDRESS and $XDG_RUNTIME_DIR not defined' >&2; exit 1",
         "printf 'LoadState=not-found\\nActiveState=inactive\\nMainPID=0\\n'"}) {
        // Rewriting the file keeps its mode, so the executable bit from `SetUp` still holds.
        std::ofstream(bin + "/systemctl", std::ios::trunc) << "#!/bin/sh\n" << systemctl << "\n";
        const VornRun run = vorn({"server", "pair"}, {{"VORN_HOME", home}, {"PATH", bin + ":/usr/bin:/bin"}});
        EXPECT_EQ(run.err, "") << systemctl;
        EXPECT_EQ(run.exit_code, 0) << systemctl;
        EXPECT_NE(run.out.find("Point the iPhone's Camera at this"), std::string::npos);
    }
}

// The encoder is opened at run time, beside whatever C library the program carries: its reason for
// failing has to reach the message all the same.
TEST_F(ServerPair, AnAddressNoCodeHoldsFailsWithTheEncodersReason) {
    // Percent-encoding leaves the letter "a" as one byte, so the address stays above 3000 bytes,
    // while the largest code at level M holds 2331.
    write("tunnel-url", "https://" + std::string(3000, 'a') + ".example.net\n");
    write("serve-token", "tok\n");
    const VornRun run = pair();
    EXPECT_EQ(run.err, "vorn: data too long\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 1);
}

TEST(PairText, AnAddressNoCodeHoldsIsTheEncodersMessage) {
    try {
        // The same failure without a child process: the exception leaves `pair_text` before any
        // text is returned.
        pair_text("vorn://connect?url=" + std::string(3000, 'a'));
        FAIL() << "expected a failure";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "data too long");
    }
}

// Login, in this process, on a clock that moves only when the command sleeps.
class Login : public ::testing::Test {
  protected:
    // Login runs in this process and finds its endpoint through the environment, so the variable
    // is set here and removed afterwards, or later tests would be pointed at an app that is gone.
    void SetUp() override { setenv("VORN_ENDPOINT", app.endpoint().c_str(), 1); }
    void TearDown() override { unsetenv("VORN_ENDPOINT"); }

    // Both functions refer to the fixture, so the clock must not outlive it. Sleeping only records
    // the wait and moves `now` by it, so the deadline is reached by the sum of the sleeps.
    PollClock clock() {
        return {[this] { return now; },
                [this](std::chrono::steady_clock::duration wait) {
                    sleeps.push_back(wait);
                    now += wait;
                }};
    }

    // Runs login; its standard output, and its failure or "" on success.
    std::pair<std::string, std::string> login() {
        ::testing::internal::CaptureStdout();
        std::string failure;
        // The failure is kept and not passed on, so that the capture is ended on this path too and
        // the text printed before the failure can be checked.
        try {
            login_command(clock());
        } catch (const Error& error) {
            failure = error.message();
        }
        return {::testing::internal::GetCapturedStdout(), failure};
    }

    static std::string status(const std::string& members) {
        return R"({"status":"link_status",)" + members + "}";
    }
    // Takes the full unsigned 64-bit range, since one test sends the largest lifetime there is.
    static std::string pending_reply(std::uint64_t expires) {
        return R"({"status":"link_pending","url":"https://vorn.dev/link?c=WXYZ","short_url":"vorn.dev/link",)"
               R"("code":"WXYZ-1234","expires_in_secs":)" +
               std::to_string(expires) + "}";
    }
    static std::string instructions(const std::string& minutes) {
        return "Open this page and approve the code:\n\n   https://vorn.dev/link?c=WXYZ\n\nOr go to vorn.dev/link and enter WXYZ-1234.\n\n" +
               std::string(dim) + "Waiting for approval. The code is good for " + minutes + " minutes." +
               reset + "\n";
    }

    testing::FakeApp app;
    // A fixed start, so the deadline arithmetic gives the same result on each run whatever the
    // real clock says.
    std::chrono::steady_clock::time_point now =
        std::chrono::steady_clock::time_point() + std::chrono::hours(100);
    std::vector<std::chrono::steady_clock::duration> sleeps;
};

// Follows a full login: the status before it names the old org, the code is good for 900 / 60 = 15
// minutes, two polls are pending and the third is linked. That makes three sleeps and five
// requests. The old org in the first reply must give the notice and not count as success.
TEST_F(Login, PollsEveryTwoSecondsUntilTheLinkIsMade) {
    app.reply(status(R"("linked":{"name":"Old Org","slug":"old","site":"s"},"pending":false)"));
    app.reply(pending_reply(900));
    app.reply(status(R"("pending":true)"));
    app.reply(status(R"("pending":true)"));
    app.reply(status(R"("linked":{"name":"Acme","slug":"acme","site":"s"},"pending":false)"));
    const auto [out, failure] = login();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(out, std::string(dim) + "Linked to Old Org now. Approving in another org moves it there." +
                       reset + "\n\n" + instructions("15") + "Linked to Acme.\n");
    EXPECT_EQ(sleeps, std::vector<std::chrono::steady_clock::duration>(3, std::chrono::seconds(2)));
    const auto requests = app.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0], "{\"v\":16,\"cmd\":\"link_status\"}\n");
    EXPECT_EQ(requests[1], "{\"v\":16,\"cmd\":\"login\"}\n");
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(requests[i], requests[0]);
}

TEST_F(Login, GivesUpThirtySecondsAfterTheCodeExpires) {
    app.reply(status(R"("pending":false)"));
    app.reply(pending_reply(0));
    // One reply for each poll that fits: with a lifetime of 0 the deadline is 30 seconds away, the
    // fifteenth sleep ends on it, and that poll is still made. The next round stops before
    // sleeping, so there are 1 + 1 + 15 = 17 requests.
    for (int i = 0; i < 15; ++i) app.reply(status(R"("pending":true)"));
    const auto [out, failure] = login();
    EXPECT_EQ(out, instructions("0"));  // not linked before: no first line
    EXPECT_EQ(failure, "The code expired before anyone approved it.");
    EXPECT_EQ(sleeps.size(), 15u);  // queries at 2, 4, ... 30 seconds
    EXPECT_EQ(app.requests().size(), 17u);
}

TEST_F(Login, AHugeLifetimeWaitsRatherThanExpiringAtOnce) {
    app.reply(status(R"("pending":false)"));
    // Adding the grace period to this would wrap around to 29, and as a signed number it would be
    // -1, a deadline in the past. Both steps have to saturate for the pending poll to be followed
    // by another.
    app.reply(pending_reply(UINT64_MAX));
    app.reply(status(R"("pending":true)"));
    app.reply(status(R"("linked":{"name":"Acme","slug":"acme","site":"s"},"pending":false)"));
    const auto [out, failure] = login();
    EXPECT_EQ(failure, "");
    // The minutes come from the lifetime as the app sent it, without the grace:
    // 18446744073709551615 / 60, rounded down.
    EXPECT_EQ(out, instructions("307445734561825860") + "Linked to Acme.\n");
    EXPECT_EQ(saturating_deadline(now, UINT64_MAX), std::chrono::steady_clock::time_point::max());
    EXPECT_EQ(saturating_deadline(now, 32), now + std::chrono::seconds(32));
}

// One case for each way a login ends without a link: a refusal reported by a poll, a flow that is
// neither pending, failed nor linked, an error and a wrong kind of reply to the login itself, and
// an error to the very first query. Only the first two get as far as printing the instructions.
TEST_F(Login, EndsOnWhatTheStatusSays) {
    const struct {
        std::string first, login_reply, poll, out, failure;
    } cases[] = {
        {status(R"("pending":false)"), pending_reply(600),
         status(R"("pending":false,"error":"Denied by Acme")"), instructions("10"), "Denied by Acme"},
        {status(R"("pending":false)"), pending_reply(600), status(R"("pending":false)"), instructions("10"),
         "The link stopped before it finished."},
        {status(R"("pending":false)"), R"({"status":"error","message":"not signed in to the app"})", "", "",
         "not signed in to the app"},
        {status(R"("pending":false)"), status(R"("pending":true)"), "", "",
         "unexpected answer from the server: LinkStatus { linked: None, pending: true, error: None }"},
        {R"({"status":"error","message":"too old"})", "", "", "", "too old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        // Each case gets its own app, so no reply or request carries over from the one before. The
        // variable must be set again because the endpoint changes with it.
        testing::FakeApp fresh;
        setenv("VORN_ENDPOINT", fresh.endpoint().c_str(), 1);
        for (const std::string& line : {c.first, c.login_reply, c.poll}) {
            // An empty string marks an exchange the case does not reach, so nothing is queued for
            // it.
            if (!line.empty()) fresh.reply(line);
        }
        const auto [out, failure] = login();
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(failure, c.failure);
    }
}

TEST_F(ServerCommands, InstallIsHandedOverToSetup) {
    // An unknown tool is enough to show that the list given to `--tools` reaches setup, since the
    // answer names the choices, and the command fails on it with exit code 1.
    const VornRun run = vorn({"server", "install", "--tools", "nope"});
    EXPECT_EQ(
        run.err,
        "vorn: unknown tool nope; pick from git, gh, claude_code, codex, pi, fx, grok, opencode, browser, ffmpeg\n");
    EXPECT_EQ(run.exit_code, 1);
}

}  // namespace
}  // namespace cli
