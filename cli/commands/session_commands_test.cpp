// The session commands end to end: the real `vorn` binary against the fake desktop app. Each case checks
// the request line the app received, what vorn printed on each stream, and its exit status.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "cli/commands/vorn_process.h"
#include "cli/testing/fake_app.h"
#include "cli/testing/temp_folder.h"

namespace cli {
namespace {

using testing::run_vorn;
using testing::VornRun;

// A session row as the app sends it; `extra` adds members.
std::string session_json(const std::string& id, const std::string& title, const std::string& extra = "") {
    return R"({"sessionId":")" + id + R"(","title":")" + title +
           R"(","cwd":"/src/app","projectPath":"/src/app","status":"running","modified":"2026-01-02T03:04:05Z")" +
           extra + "}";
}

// `session` has to be a complete JSON object, such as session_json returns.
std::string session_reply(const std::string& session) {
    return R"({"status":"session","session":)" + session + "}";
}

// A case queues replies with app.reply, runs vorn once for each, then reads app.requests().
// Replies are used in the order queued and requests accumulate in the order received. GoogleTest
// builds a new fixture for each case, so neither carries over to the next.
class SessionCommands : public ::testing::Test {
  protected:
    // Runs vorn outside any git repository, against the fake app, with no calling session unless given.
    VornRun vorn(const std::vector<std::string>& args,
                 std::vector<std::pair<std::string, std::string>> env = {},
                 const std::string& stdout_file = "") {
        // `env` is taken by value so the endpoint can be added here without changing the caller's
        // list.
        env.emplace_back("VORN_ENDPOINT", app.endpoint());
        // The listed variables are removed from the inherited environment, so a run started inside
        // a real session or with colour settings behaves the same. Values in `env` still win: a
        // case that passes VORN_SESSION_ID does have a calling session.
        return run_vorn(args, env, {"VORN_SESSION_ID", "VORN_HOME", "NO_COLOR", "CLICOLOR_FORCE"},
                        folder.path(), "/dev/null", stdout_file);
    }

    std::string only_request() {
        const auto requests = app.requests();
        EXPECT_EQ(requests.size(), 1u);
        // EXPECT_EQ records a wrong count but carries on, so the empty case must not index the
        // vector. ASSERT_EQ is no option here, because it can only be used in functions returning
        // void.
        return requests.empty() ? "" : requests[0];
    }

    testing::TempFolder folder;
    testing::FakeApp app;
};

TEST_F(SessionCommands, NewSendsEverythingItWasGivenAndPrintsTheNewId) {
    // Branch and base_ref are both "feat", which is what makes the confirmation say "on branch"
    // and not "based on".
    app.reply(R"({"status":"created","session":)" +
              session_json("s9", "Fix login", R"(,"branch":"feat","worktreeName":"wt-9")") +
              R"(,"base_ref":"feat"})");
    const VornRun run = vorn({"session", "new", "fix the login", "--issue", "ZEM-53", "--issue", "ZEM-54",
                              "--fast", "--base", "feat", "--model", "opus", "--project", "/src/app"},
                             {{"VORN_SESSION_ID", "parent1"}});
    // The whole line is compared, so member order, explicit nulls for options not given and the
    // closing newline are all part of the check. The `v` member depends on the request: 10 with
    // these options, 6 for the `new` in the next case.
    EXPECT_EQ(
        only_request(),
        R"({"v":10,"cmd":"create_session","prompt":"fix the login","projectPath":"/src/app","model":"opus",)"
        R"("effort":null,"harness":null,"parentSessionId":"parent1","base":"feat","title":null,)"
        R"("issues":["ZEM-53","ZEM-54"],"fast":true,"hidden":false,"noWorktree":false})"
        "\n");
    // Standard output holds the id and nothing else, so a shell can capture it directly; the
    // sentence about it goes to the other stream.
    EXPECT_EQ(run.out, "s9\n");
    EXPECT_EQ(run.err, "Started \"Fix login\" in worktree wt-9, on branch feat\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST_F(SessionCommands, NewTellsWhenAnOlderAppIgnoredItsFlags) {
    // The reply contradicts both flags: it names a worktree and has no `hidden` member, which
    // reads as not hidden. Its branch differs from base_ref, so the base is worded as "based on
    // main".
    app.reply(R"({"status":"created","session":)" +
              session_json("s9", "Fix", R"(,"branch":"vorn/s9","worktreeName":"wt-9","machine":"studio")") +
              R"(,"base_ref":"main","warning":"The base was fetched first."})");
    // The top-level `new` must send the same command as `session new`.
    const VornRun run = vorn({"new", "p", "--no-worktree", "--hidden"});
    EXPECT_EQ(only_request(),
              R"({"v":6,"cmd":"create_session","prompt":"p","projectPath":null,"model":null,"effort":null,)"
              R"("harness":null,"parentSessionId":null,"base":null,"title":null,"issues":[],"fast":null,)"
              R"("hidden":true,"noWorktree":true})"
              "\n");
    EXPECT_EQ(run.out, "s9\n");
    // The order is fixed: the confirmation, then a notice for each ignored flag, then the app's
    // own warning last.
    EXPECT_EQ(
        run.err,
        "Started \"Fix\" on studio in worktree wt-9, based on main\n"
        "This Vorn app does not know --no-worktree, so the session runs in a worktree. Update the Vorn app.\n"
        "This Vorn app does not know --hidden, so the session shows in the sidebar. Update the Vorn app.\n"
        "The base was fetched first.\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST_F(SessionCommands, NewWithoutAWorktreeSaysWhereItRuns) {
    // This reply honours both flags, with no worktree name and `hidden` true, so neither notice
    // may appear. The folder in the message is the `cwd` that session_json fills in, and without a
    // base_ref nothing follows it.
    app.reply(R"({"status":"created","session":)" + session_json("s9", "Setup", R"(,"hidden":true)") + "}");
    const VornRun run = vorn({"session", "new", "set up", "--no-worktree", "--hidden"});
    EXPECT_EQ(run.err, "Started \"Setup\" in /src/app, no worktree\n");
}

TEST_F(SessionCommands, LsPrintsOneRowPerSessionInTheAppsOrder) {
    // b2 is sent before a1, so a listing that sorted by id would fail. Between them the two rows
    // cover the cut title, the missing branch and the optional endings.
    app.reply(R"({"status":"listed","sessions":[)" +
              session_json("b2", "A title that is longer than forty characters, by far",
                           R"(,"parentSessionId":"a1","hidden":true,"machine":"studio")") +
              "," + session_json("a1", "Short", R"(,"branch":"main")") + "]}");
    const VornRun run = vorn({"session", "ls", "--all", "--project", "sub/../x"});
    // A relative project is joined to the folder vorn runs in, and "sub/.." is sent as written,
    // not collapsed.
    EXPECT_EQ(only_request(), R"({"v":6,"cmd":"list_sessions","all":true,"projectPath":")" + folder.path() +
                                  R"(/sub/../x","parentSessionId":null})"
                                  "\n");
    // The title stops after exactly 40 characters, at "charac". "running" is padded from 7 to 12
    // and one separator follows, hence six blanks; the missing branch is a "-" padded to 24. The
    // second row keeps its padding although nothing comes after it.
    EXPECT_EQ(
        run.out,
        "b2  running      A title that is longer than forty charac  -                         spawned by a1  hidden on studio\n"
        "a1  running      Short                                     main                    \n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
}

// Without HOME the home folder comes from the user database, as the shipped program reads it.
TEST_F(SessionCommands, AHomeFolderWithoutHomeIsTheUsersEntry) {
    const passwd* user = getpwuid(getuid());
    // getpwuid returns null for a user without an entry, and pw_dir is read below, so the case has
    // to stop here and not merely record a failure.
    ASSERT_NE(user, nullptr);
    app.reply(R"({"status":"listed","sessions":[]})");
    // run_vorn is called directly because the fixture's helper leaves HOME in place, and HOME
    // would hide the lookup under test.
    const VornRun run =
        run_vorn({"session", "ls", "--project", "~/proj"}, {{"VORN_ENDPOINT", app.endpoint()}},
                 {"HOME", "VORN_SESSION_ID", "VORN_HOME"}, folder.path());
    EXPECT_EQ(only_request(), R"({"v":6,"cmd":"list_sessions","all":false,"projectPath":")" +
                                  std::string(user->pw_dir) +
                                  R"(/proj","parentSessionId":null})"
                                  "\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

// A user the password file does not list (an LDAP or container uid) has no home folder to find the app's
// socket in: the look-up fails inside the C library's user database modules, and the tool has to say so
// rather than crash there. The real program runs under such a uid, so it needs root to switch to it.
TEST_F(SessionCommands, AUserWithoutAPasswordEntryIsToldTheToolCannotFindTheApp) {
    const char* const switch_user = "/usr/bin/setpriv";
    // Only root may switch to an arbitrary user id, so an ordinary run skips the case instead of
    // failing it.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a password entry";
    if (::access(switch_user, X_OK) != 0) GTEST_SKIP() << "needs setpriv";
    // A starting guess only: the loop moves past ids that do have an entry, so the case does not
    // depend on the machine's user list.
    uid_t stranger = 54321;
    while (::getpwuid(stranger) != nullptr) ++stranger;
    // A copy the stranger may run, in a folder it may enter.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string program = folder.file("vorn");
    std::filesystem::copy_file(VORN_BINARY, program);
    const std::string id = std::to_string(stranger);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"session", "ls"}, {"session", "ls", "--project", "~/proj"}}) {
        // Dropping root's supplementary groups as well leaves the program with nothing but the
        // stranger's own rights.
        std::vector<std::string> command{"--reuid=" + id, "--regid=" + id, "--clear-groups", program};
        command.insert(command.end(), args.begin(), args.end());
        // HOME, VORN_HOME and VORN_ENDPOINT are all removed, since each could offer a place to
        // look without asking the user database.
        const VornRun run = testing::run_program(switch_user, command, {},
                                                 {"HOME", "VORN_HOME", "VORN_ENDPOINT", "VORN_SESSION_ID"});
        // Both command lines must end in the same message. The second also has a "~" to expand,
        // and that failing lookup must not crash or replace the text.
        EXPECT_EQ(run.err, "vorn: could not work out where Vorn is listening\n") << args.back();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.exit_code, 1);
    }
}

TEST_F(SessionCommands, LsOfNothingSaysSoOnStandardErrorOrPrintsAnEmptyArray) {
    // One reply for each of the two runs below.
    app.reply(R"({"status":"listed","sessions":[]})");
    app.reply(R"({"status":"listed","sessions":[]})");
    const VornRun text = vorn({"ls"});
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "No sessions.\n");
    const VornRun json = vorn({"session", "ls", "--json"});
    // An empty list is still a valid JSON document on standard output, and the "No sessions." note
    // is left out, so a parser never meets it.
    EXPECT_EQ(json.out, "[]\n");
    EXPECT_EQ(json.err, "");
    // Outside a repository and without --project, no project is named.
    EXPECT_EQ(
        app.requests()[0],
        "{\"v\":6,\"cmd\":\"list_sessions\",\"all\":false,\"projectPath\":null,\"parentSessionId\":null}\n");
}

TEST_F(SessionCommands, LsJsonPrintsTheRowsPretty) {
    // `held` and `extra` are in the reply but not in the expected output: the JSON is rebuilt from
    // the fields vorn prints, not passed through. Fields the app left out appear as null, and
    // `hidden` as false.
    app.reply(R"({"status":"listed","sessions":[)" + session_json("a1", "T", R"(,"held":false,"extra":[1])") +
              "]}");
    const VornRun run = vorn({"session", "ls", "--json"});
    EXPECT_EQ(run.out,
              "[\n"
              "  {\n"
              "    \"sessionId\": \"a1\",\n"
              "    \"title\": \"T\",\n"
              "    \"cwd\": \"/src/app\",\n"
              "    \"projectPath\": \"/src/app\",\n"
              "    \"branch\": null,\n"
              "    \"worktreeName\": null,\n"
              "    \"status\": \"running\",\n"
              "    \"modified\": \"2026-01-02T03:04:05Z\",\n"
              "    \"parentSessionId\": null,\n"
              "    \"hidden\": false\n"
              "  }\n"
              "]\n");
}

TEST_F(SessionCommands, SendSaysWhetherTheMessageWasDeliveredOrQueued) {
    app.reply(R"({"status":"sent","queued":false})");
    app.reply(R"({"status":"sent","queued":true})");
    // The calling session, when there is one, travels along as the sender, as the request checked
    // below shows.
    EXPECT_EQ(vorn({"send", "a1", "hello"}, {{"VORN_SESSION_ID", "me"}}).err, "Delivered.\n");
    EXPECT_EQ(vorn({"session", "send", "a1", "again"}).err,
              "Queued — the session is mid-turn and will pick it up.\n");
    EXPECT_EQ(app.requests()[0],
              R"({"v":6,"cmd":"send_message","sessionId":"a1","prompt":"hello","fromSessionId":"me"})"
              "\n");
}

// One row of the table below. `args` leaves out the leading "session", and `request` the closing
// newline; the loop adds both.
struct Action {
    std::vector<std::string> args;
    std::string request;
    std::string confirmation;
};

TEST_F(SessionCommands, ActionsConfirmWithTheSessionsTitle) {
    // Each confirmation quotes "Fix login", the title in the reply. The rename row shows why that
    // matters: it sends "New name" but must print what the app answered. The three `need` rows
    // differ in what is sent: text, blanks kept as typed, and an empty string when the argument is
    // missing; the last two both count as clearing.
    const Action actions[] = {
        {{"rename", "a1", "New name"},
         R"({"v":10,"cmd":"rename_session","sessionId":"a1","title":"New name"})",
         "Renamed it \"Fix login\".\n"},
        {{"stop", "a1"}, R"({"v":10,"cmd":"stop_session","sessionId":"a1"})", "Stopped \"Fix login\".\n"},
        {{"settle", "a1"},
         R"({"v":10,"cmd":"settle_session","sessionId":"a1","settled":true,"deleteWorktree":false})",
         "Settled \"Fix login\".\n"},
        {{"settle", "a1", "--delete-worktree"},
         R"({"v":10,"cmd":"settle_session","sessionId":"a1","settled":true,"deleteWorktree":true})",
         "Settled, worktree deleted: \"Fix login\".\n"},
        {{"unsettle", "a1"},
         R"({"v":10,"cmd":"settle_session","sessionId":"a1","settled":false,"deleteWorktree":false})",
         "Unsettled \"Fix login\".\n"},
        {{"set-aside", "a1"},
         R"({"v":10,"cmd":"set_aside","sessionId":"a1","aside":true})",
         "Set aside \"Fix login\".\n"},
        {{"unset-aside", "a1"},
         R"({"v":10,"cmd":"set_aside","sessionId":"a1","aside":false})",
         "Brought back \"Fix login\".\n"},
        {{"detach", "a1"},
         R"({"v":25,"cmd":"detach_session","sessionId":"a1"})",
         "Detached \"Fix login\".\n"},
        {{"attach", "a1", "--bot", "scout"},
         R"({"v":26,"cmd":"attach_session","sessionId":"a1","bot":"scout"})",
         "Attached \"Fix login\".\n"},
        {{"need", "a1", "Pick one"},
         R"({"v":19,"cmd":"set_need","sessionId":"a1","need":"Pick one"})",
         "Set the need line on \"Fix login\".\n"},
        {{"need", "a1", "   "},
         R"({"v":19,"cmd":"set_need","sessionId":"a1","need":"   "})",
         "Cleared the need line on \"Fix login\".\n"},
        {{"need", "a1"},
         R"({"v":19,"cmd":"set_need","sessionId":"a1","need":""})",
         "Cleared the need line on \"Fix login\".\n"},
    };
    // One reply is queued for each row before the first run, so adding a row to the table needs no
    // other change.
    for (std::size_t i = 0; i < std::size(actions); ++i)
        app.reply(session_reply(session_json("a1", "Fix login")));
    for (std::size_t i = 0; i < std::size(actions); ++i) {
        // The table is const, so the arguments are copied before "session" is put in front.
        std::vector<std::string> args = actions[i].args;
        args.insert(args.begin(), "session");
        // Adds the subcommand's name to failures in this pass; without it they would not tell
        // which row broke.
        SCOPED_TRACE(args[1]);
        // The calling session is not consulted: the id on the command line is the one acted on.
        const VornRun run = vorn(args, {{"VORN_SESSION_ID", "me"}});
        EXPECT_EQ(run.err, actions[i].confirmation);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.exit_code, 0);
        // Requests pile up over the whole loop, so the one for row i is at index i. at() throws
        // when nothing was sent, which fails the case instead of reading past the end.
        EXPECT_EQ(app.requests().at(i), actions[i].request + "\n");
    }
}

TEST_F(SessionCommands, AnActionHeldForAnUnreachableMachineSaysSo) {
    // A held session is named by its id even though the reply has a title. The second reply leaves
    // out the machine, to reach the fallback words "its machine".
    app.reply(session_reply(session_json("a1", "Fix", R"(,"held":true,"machine":"studio")")));
    app.reply(session_reply(session_json("a1", "Fix", R"(,"held":true)")));
    EXPECT_EQ(vorn({"session", "stop", "a1"}).err,
              "Stopped a1. studio is not reachable, so it lands there once it is.\n");
    EXPECT_EQ(vorn({"session", "stop", "a1"}).err,
              "Stopped a1. its machine is not reachable, so it lands there once it is.\n");
}

TEST_F(SessionCommands, ModelSaysWhatTheSessionRunsOnOrMovesTo) {
    const std::string studio = session_json("a1", "Fix", R"(,"machine":"studio")");
    // The first and third replies both say `changed` is false; only the arguments tell a question
    // from a setting that was already in force. The second has no effort, so its sentence must
    // leave out the "at ... effort" part.
    app.reply(R"({"status":"model","session":)" + studio +
              R"(,"model":"opus","effort":"high","changed":false})");
    app.reply(R"({"status":"model","session":)" + studio + R"(,"model":"sonnet","changed":true})");
    app.reply(R"({"status":"model","session":)" + studio +
              R"(,"model":"opus","effort":"max","changed":false})");
    EXPECT_EQ(vorn({"session", "model", "a1"}).err, "\"Fix\" on studio runs on opus at high effort.\n");
    EXPECT_EQ(vorn({"session", "model", "a1", "sonnet"}).err,
              "\"Fix\" on studio moves to sonnet from its next turn.\n");
    // Only the effort is given, so the model is sent as null; the "opus" in the message comes from
    // the reply.
    EXPECT_EQ(vorn({"session", "model", "a1", "--effort", "max"}).err,
              "\"Fix\" on studio is already set to opus at max effort.\n");
    EXPECT_EQ(app.requests()[0], R"({"v":22,"cmd":"set_model","sessionId":"a1","model":null,"effort":null})"
                                 "\n");
    // Index 2 is the third run, the one with only an effort.
    EXPECT_EQ(app.requests()[2], R"({"v":22,"cmd":"set_model","sessionId":"a1","model":null,"effort":"max"})"
                                 "\n");
}

TEST_F(SessionCommands, CardsAndReactionsGoToTheCallingSession) {
    app.reply(R"({"status":"merge_card","number":42,"url":"https://example.com/pr/42","title":"Fix login"})");
    app.reply(R"({"status":"issue_card","issues":["#12 Crash on start","#15 Slow list"]})");
    app.reply(R"({"status":"reacted","emoji":"👀"})");
    const std::vector<std::pair<std::string, std::string>> me = {{"VORN_SESSION_ID", "me"}};
    EXPECT_EQ(vorn({"session", "merge-card", "t1"}, me).err,
              "Posted a merge card for #42 \"Fix login\": https://example.com/pr/42\n");
    // Issue numbers may be written with or without "#": "12" and "#15" are sent as the numbers 12
    // and 15.
    EXPECT_EQ(vorn({"session", "issue-card", "o/r", "12", "#15"}, me).err,
              "Posted an issue card:\n  #12 Crash on start\n  #15 Slow list\n");
    // The name "seen" is sent as typed, and the app's answer supplies the emoji shown.
    EXPECT_EQ(vorn({"session", "react", "seen"}, me).err,
              "Reacted 👀 to the user's message. End your turn without writing anything.\n");
    const auto requests = app.requests();
    // ASSERT, because the lines below index the vector and would read past its end if a request
    // were missing.
    ASSERT_EQ(requests.size(), 3u);
    // `sessionId` is the caller whose chat gets the card, and `taskSessionId` the session named on
    // the command line.
    EXPECT_EQ(requests[0], R"({"v":18,"cmd":"merge_card","sessionId":"me","taskSessionId":"t1"})"
                           "\n");
    EXPECT_EQ(requests[1], R"({"v":27,"cmd":"issue_card","sessionId":"me","repo":"o/r","numbers":[12,15]})"
                           "\n");
    EXPECT_EQ(requests[2], R"({"v":20,"cmd":"react","sessionId":"me","emoji":"seen"})"
                           "\n");
}

TEST_F(SessionCommands, CardsAndReactionsNeedACallingSessionAndSendNothingWithout) {
    const VornRun merge = vorn({"session", "merge-card", "t1"});
    EXPECT_EQ(merge.err, "vorn: run this from inside a Vorn session: the card goes in its chat.\n");
    EXPECT_EQ(merge.exit_code, 1);
    EXPECT_EQ(vorn({"session", "issue-card", "o/r", "1"}, {{"VORN_SESSION_ID", ""}}).err,
              "vorn: run this from inside a Vorn session: the card goes in its chat.\n");
    const VornRun react = vorn({"session", "react", "👀"});
    EXPECT_EQ(react.err,
              "vorn: run this from inside a bot's chat: the reaction goes on its user's message.\n");
    EXPECT_EQ(react.exit_code, 1);
    // No reply was queued and no request may have arrived: the calling session is checked before
    // the app is asked for anything.
    EXPECT_TRUE(app.requests().empty());
}

TEST_F(SessionCommands, FailuresEndWithTheMessageAndStatusOne) {
    // The first reply is the app's own refusal. The second is well formed but belongs to another
    // command, which must be an error and not a confirmation.
    app.reply(R"({"status":"error","message":"no session a1"})");
    app.reply(R"({"status":"listed","sessions":[]})");
    const VornRun error = vorn({"session", "stop", "a1"});
    EXPECT_EQ(error.err, "vorn: no session a1\n");
    EXPECT_EQ(error.out, "");
    EXPECT_EQ(error.exit_code, 1);
    const VornRun wrong = vorn({"session", "stop", "a1"});
    EXPECT_EQ(wrong.err,
              "vorn: the app answered \"listed\" to a different command — versions may disagree\n");
    EXPECT_EQ(wrong.exit_code, 1);

    // The path is in the temporary folder and nothing listens there, which stands for an app that
    // is not running.
    const VornRun absent = run_vorn({"session", "ls"}, {{"VORN_ENDPOINT", folder.file("nobody.sock")}});
    EXPECT_EQ(absent.err, "vorn: Vorn isn't running. Start the app and try again.\n");
    EXPECT_EQ(absent.exit_code, 1);

    // A NUL inside the app's message is part of it, not its end.
    app.reply(R"({"status":"error","message":"before\u0000after"})");
    const VornRun nul = vorn({"session", "stop", "a1"});
    // The length is given because a plain C string would end at the NUL: 12 bytes for "vorn:
    // before", one NUL, five for "after" and the newline make 19.
    EXPECT_EQ(nul.err, std::string("vorn: before\0after\n", 19));
    EXPECT_EQ(nul.exit_code, 1);
}

// A reply larger than the memory the tool may take ends in a message and status 1, not an abort.
TEST_F(SessionCommands, AReplyLargerThanTheMemoryLimitSaysOutOfMemory) {
#if defined(VORN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
    // The message alone is 160 << 20 bytes, or 160 MiB, while ulimit -v counts in KiB, so 131072
    // allows 128 MiB and the reply cannot fit. The shell replaces itself through exec, with the
    // binary as "$0", so the exit status checked is the tool's own.
    app.reply(R"({"status":"error","message":")" + std::string(160 << 20, 'x') + "\"}");
    // The limit on address space is the shell's, set for the tool alone.
    const VornRun run = testing::run_program(
        "/bin/sh", {"-c", "ulimit -v 131072 && exec \"$0\" \"$@\"", VORN_BINARY, "session", "stop", "a1"},
        {{"VORN_ENDPOINT", app.endpoint()}}, {"VORN_SESSION_ID", "VORN_HOME"}, folder.path());
    EXPECT_EQ(run.err, "vorn: out of memory\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 1);
#endif
}

// A result that cannot be written is a failure: the new session's id must not vanish with status 0.
TEST_F(SessionCommands, OutputThatCannotBeWrittenFailsWithTheReason) {
    app.reply(R"({"status":"created","session":)" + session_json("s9", "Fix", R"(,"worktreeName":"wt")") +
              "}");
    app.reply(R"({"status":"listed","sessions":[)" + session_json("a1", "T") + "]}");
    // On Linux each write to /dev/full fails with "no space left", which gives a reliable output
    // error without filling a disk.
    const VornRun created = vorn({"session", "new", "hi"}, {}, "/dev/full");
    // The confirmation still comes first: the failed write of the id does not stop the command
    // half-way but is reported after it, and turns the status into 1.
    EXPECT_EQ(created.err, "Started \"Fix\" in worktree wt\nvorn: No space left on device (os error 28)\n");
    EXPECT_EQ(created.exit_code, 1);
    const VornRun json = vorn({"session", "ls", "--json"}, {}, "/dev/full");
    EXPECT_EQ(json.err, "vorn: No space left on device (os error 28)\n");
    EXPECT_EQ(json.exit_code, 1);
    // Version and help text are results too, so losing them must fail in the same way.
    for (const auto& args : {std::vector<std::string>{"--version"}, {"session", "-h"}}) {
        const VornRun help = vorn(args, {}, "/dev/full");
        EXPECT_EQ(help.err, "vorn: No space left on device (os error 28)\n") << args[0];
        EXPECT_EQ(help.exit_code, 1);
    }
}

// Titles come from agents and issues: on a terminal their control characters are shown, not obeyed; a
// pipe gets them byte for byte.
TEST_F(SessionCommands, AppTextIsShownEscapedOnATerminalOnly) {
    // A raw string, so the escapes reach the reply as JSON text and become control characters only
    // when vorn parses them. Decoded, the title has 19 characters, under the limit of 40, so none
    // of it is cut.
    const std::string title = R"(\u001b]0;owned\u0007\u001b[2J\r\u0000\u009b\u202e\n)";
    // Replies for the three runs in order: the listing on a terminal, the error on a terminal,
    // then the same listing through a pipe.
    app.reply(R"({"status":"listed","sessions":[)" + session_json("a1", title) + "]}");
    app.reply(R"({"status":"error","message":"bad \u001b[31mred"})");
    app.reply(R"({"status":"listed","sessions":[)" + session_json("a1", title) + "]}");
    const auto screen = testing::run_vorn_on_terminal({"session", "ls"}, {{"VORN_ENDPOINT", app.endpoint()}});
    const std::string shown = R"(a1  running      \x1b]0;owned\x07\x1b[2J\x0d\x00\u{9b}\u{202e}\x0a  -)";
    // Escaped, the title takes 49 columns, more than its 40, so it gets no padding and "-" follows
    // after just the two separators. Only the start is compared, which leaves out the rest of the
    // row.
    EXPECT_EQ(screen.out.substr(0, shown.size()), shown);
    // The whole output is searched, so no raw escape byte may slip through after the part compared
    // above.
    EXPECT_EQ(screen.out.find('\x1b'), std::string::npos);
    const auto error =
        testing::run_vorn_on_terminal({"session", "stop", "a1"}, {{"VORN_ENDPOINT", app.endpoint()}});
    // The terminal receives both streams, so the error appears in `out`, and it turns the newline
    // into "\r\n".
    EXPECT_EQ(error.out, "vorn: bad \\x1b[31mred\r\n");
    EXPECT_EQ(error.exit_code, 1);
    const VornRun piped = vorn({"session", "ls"});
    EXPECT_NE(piped.out.find(std::string("\x1b]0;owned\x07\x1b[2J\r\0\u009b\u202e\n", 22)),
              std::string::npos);
}

TEST_F(SessionCommands, MachineWrapsEveryRequestOfTheCommandsThatTakeIt) {
    app.reply(R"({"status":"listed","sessions":[]})");
    app.reply(R"({"status":"listed","sessions":[]})");
    // The option is accepted before the subcommand here and after it in the next run.
    vorn({"--machine", "studio", "session", "ls", "--project", "~/code"});
    vorn({"ls", "--machine", "all"});
    // The original command is nested without a `v` of its own; only the outer request has one.
    // "~/code" stays unexpanded, because the home folder meant is the one on the other machine.
    EXPECT_EQ(app.requests()[0],
              R"({"v":12,"cmd":"on_machine","machine":"studio","request":{"cmd":"list_sessions","all":false,)"
              R"("projectPath":"~/code","parentSessionId":null}})"
              "\n");
    EXPECT_EQ(app.requests()[1],
              R"({"v":12,"cmd":"on_machine","machine":"all","request":{"cmd":"list_sessions","all":false,)"
              R"("projectPath":null,"parentSessionId":null}})"
              "\n");
}

TEST_F(SessionCommands, MachineIsRefusedBeforeAnythingIsSent) {
    // `update` acts on this computer's tool and takes no machine, so it is refused while the
    // command line is checked.
    const VornRun update = vorn({"update", "--machine", "studio"});
    EXPECT_EQ(update.err, "vorn: --machine takes session, draft, issue, browser, share and bot commands\n");
    EXPECT_EQ(update.exit_code, 1);
    // This command does take --machine, but only together with --bot, so the refusal depends on
    // the combination of options.
    const VornRun routine = vorn({"--machine", "studio", "bot", "routine", "add", "watch", "look"});
    EXPECT_EQ(
        routine.err,
        "vorn: routine add with --machine needs --bot: without it the routine goes to the calling bot, which is on this machine\n");
    EXPECT_EQ(routine.exit_code, 1);
    // Holds for both refusals: neither may reach the app, not even as a wrapped request.
    EXPECT_TRUE(app.requests().empty());
}

TEST_F(SessionCommands, HelpVersionAndUsageErrorsUseTheirStreamsAndStatuses) {
    const VornRun version = vorn({"--version"});
    // The number is spelled out, so this line has to change together with the program's version.
    EXPECT_EQ(version.out, "vorn 0.20.0\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.exit_code, 0);

    const VornRun help = vorn({"session", "stop", "-h"});
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with" and
    // the rest of the help may change freely.
    EXPECT_EQ(help.out.rfind(
                  "Stop the turn a session is running, like its Stop button\n\nUsage: vorn session stop", 0),
              0u);
    EXPECT_EQ(help.exit_code, 0);

    // No command at all is a usage error: the help goes to standard error with status 2, whereas
    // help that was asked for goes to standard output with status 0.
    const VornRun bare = vorn({});
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err.rfind("Run and manage Vorn sessions.\n\nUsage: vorn [OPTIONS] <COMMAND>\n", 0), 0u);
    EXPECT_EQ(bare.exit_code, 2);

    // The misspelling is deliberate; it has to stay close enough to "session" for the suggestion
    // to appear.
    const VornRun typo = vorn({"sesion", "ls"});
    EXPECT_NE(typo.err.find("tip: a similar subcommand exists: 'session'"), std::string::npos);
    EXPECT_EQ(typo.exit_code, 2);

    // Colour only when asked for: the streams here are pipes.
    const VornRun forced = run_vorn({"sesion"}, {{"CLICOLOR_FORCE", "1"}}, {"NO_COLOR"});
    EXPECT_EQ(forced.err.rfind("\x1b[1m\x1b[31merror:\x1b[0m", 0), 0u);
    // With both variables set, NO_COLOR wins and the message starts without escape codes.
    const VornRun refused = run_vorn({"sesion"}, {{"CLICOLOR_FORCE", "1"}, {"NO_COLOR", "1"}});
    EXPECT_EQ(refused.err.rfind("error: unrecognized subcommand", 0), 0u);
    // None of these command lines needs the app, so help and usage errors work while it is not
    // running.
    EXPECT_TRUE(app.requests().empty());
}

}  // namespace
}  // namespace cli
