// `browser`, `video add`, `image add` and `share` end to end.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cli/commands/command_fixture.h"

namespace cli {
namespace {

using testing::VornRun;

// An empty fixture that only names the group: googletest builds a new one for each test, so queued
// replies, recorded requests and the temporary folder do not carry over from one test to the next.
class BrowserCommand : public testing::CommandTest {};

// Replies are queued before the runs and used up in order, one per run. The requests are read back
// by index at the end, so adding a run in the middle means adding its reply at the same place and
// moving the later indexes.
TEST_F(BrowserCommand, SendsOneActionAndPrintsTheOutputOrTheData) {
    // In a raw string the `\n` and `\t` reach the command as JSON escapes. The expected text has a
    // real line break and tab, so the output must be decoded, and one line end is added after it.
    app.reply(R"({"status":"browser","output":"clicked\n\tthe button","data":{"ok":true}})");
    // "ok" comes before "n" here but after it in the expected print, so the keys come out sorted
    // and not in the order they arrived.
    app.reply(R"({"status":"browser","output":"","data":{"ok":true,"n":[1]}})");
    app.reply(R"({"status":"browser","output":"x","data":null})");
    const VornRun text = vorn({"browser", "click", "#submit"}, {{"VORN_SESSION_ID", "s1"}});
    EXPECT_EQ(text.out, "clicked\n\tthe button\n");
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.exit_code, 0);
    // The data is printed as read: its objects with their keys in order.
    EXPECT_EQ(vorn({"browser", "--session", "s2", "get", "title", "--json"}).out,
              "{\n  \"n\": [\n    1\n  ],\n  \"ok\": true\n}\n");
    // --json picks the data even when it is null: the "x" in the output member is not printed.
    EXPECT_EQ(vorn({"browser", "back", "--json", "--session", "s2"}).out, "null\n");
    const auto requests = app.requests();
    // An ASSERT and not an EXPECT, because the indexing below would read past the end if a request
    // were missing.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(
        requests[0],
        R"({"v":6,"cmd":"browser","sessionId":"s1","action":{"action":"click","at":{"by":"target","target":"#submit"}}})"
        "\n");
    // With no element named, `at` is still sent, as null. The session here comes from the option,
    // where the first request took it from the environment.
    EXPECT_EQ(requests[1],
              R"({"v":6,"cmd":"browser","sessionId":"s2","action":{"action":"get","what":"title","at":null}})"
              "\n");
}

// This line has no session and a doubtful verb, and the session error is the one that must show.
// It is a failure with status 1, not a usage error with status 2, and it comes before anything is
// sent.
TEST_F(BrowserCommand, NeedsASessionBeforeLookingAtTheWords) {
    const VornRun run = vorn({"browser", "jump"});
    EXPECT_EQ(
        run.err,
        "vorn: which session's browser? Pass --session <id>, or run this from inside a Vorn session.\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(app.requests().empty());
}

// A session is given, so the run gets as far as reading the words. The refusal has the parser's
// layout with a usage line and status 2, unlike the plain "vorn: " line with status 1 for a
// missing session.
TEST_F(BrowserCommand, ABadVerbLineIsAUsageErrorAndSendsNothing) {
    const VornRun run = vorn({"browser", "click", "-i", "#a", "--session", "s1"});
    EXPECT_EQ(run.err,
              "error: browser click takes no -i\n\nUsage: vorn browser [OPTIONS] <VERB>...\n\n"
              "For more information, try '--help'.\n");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(app.requests().empty());
}

TEST_F(BrowserCommand, ErrorWrongStatusAndMachine) {
    app.reply(R"({"status":"error","message":"the browser is closed"})");
    app.reply(testing::wrong_status_reply);
    app.reply(R"({"status":"browser","output":"","data":null})");
    EXPECT_EQ(vorn({"browser", "back", "--session", "s1"}).err, "vorn: the browser is closed\n");
    EXPECT_EQ(vorn({"browser", "back", "--session", "s1"}).err, testing::wrong_status_error);
    // The result of this run is not looked at; only the request it sent matters. The browser
    // request is wrapped in `on_machine`, the version number stands once on the wrapper and is 12
    // instead of 6, and the word `tab` is sent as `tabs`.
    vorn({"--machine", "studio", "browser", "tab", "--session", "s1"});
    EXPECT_EQ(app.requests().at(2),
              R"({"v":12,"cmd":"on_machine","machine":"studio","request":{"cmd":"browser","sessionId":"s1",)"
              R"("action":{"action":"tabs"}}})"
              "\n");
}

// Fixture for tests that need real files, since these commands resolve the path on this machine
// before they send anything.
class MediaCommands : public testing::CommandTest {
  protected:
    // A file in the test's folder, by its canonical path.
    std::string make_file(const std::string& name) {
        const std::string path = folder.path() + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which writes and closes
        // the file before its path is resolved or a command looks at it.
        std::ofstream(path) << "x";
        // `canonical` throws when the file does not exist, so it has to come after the write. It
        // also resolves links in the temporary folder's own path, without which the expected path
        // could differ from the one the command sends.
        return std::filesystem::canonical(path).string();
    }
};

// The argument takes a detour on purpose: `sub/../sub/link.webm` reduces to `sub/link.webm`, a
// link to `clip.webm`, and the request must carry the path of `clip.webm` itself. What is printed
// is the path in the app's reply, not the one that was sent.
TEST_F(MediaCommands, SendTheFilesCanonicalPathAndPrintTheFiledOne) {
    const std::string clip = make_file("clip.webm");
    std::filesystem::create_directory(folder.path() + "/sub");
    std::filesystem::create_symlink(clip, folder.path() + "/sub/link.webm");
    app.reply(R"({"status":"video","path":"/vorn/media/clip.mp4"})");
    // The answer to `image add` has the status "video" too, so both commands accept the same kind
    // of reply.
    app.reply(R"({"status":"video","path":"/vorn/media/shot.png"})");
    const VornRun video = vorn({"video", "add", "sub/../sub/link.webm", "Demo", "--session", "s1"});
    EXPECT_EQ(video.out, "/vorn/media/clip.mp4\n");
    EXPECT_EQ(video.exit_code, 0);
    const std::string shot = make_file("shot.png");
    const VornRun image = vorn({"image", "add", "shot.png"}, {{"VORN_SESSION_ID", "s2"}});
    EXPECT_EQ(image.out, "/vorn/media/shot.png\n");
    const auto requests = app.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The path is spliced into the expected JSON as it is, which matches only while the temporary
    // path has no character that JSON escapes. In the image request below no name was given, so
    // the `name` member is left out rather than sent as null.
    EXPECT_EQ(requests[0], R"({"v":13,"cmd":"add_video","sessionId":"s1","path":")" + clip +
                               R"(","name":"Demo"})"
                               "\n");
    EXPECT_EQ(requests[1], R"({"v":21,"cmd":"add_image","sessionId":"s2","path":")" + shot +
                               R"("})"
                               "\n");
}

// The app decides which files it takes: a folder is sent by its canonical path like a file, and an empty
// name is a name.
TEST_F(MediaCommands, LeaveTheFilesKindAndTheNameToTheApp) {
    // The folder is given once as `shots/` and once as `shots`, and both requests must hold the
    // same path without the slash. The first run has no name and sends no `name` member; the
    // second passes an empty argument and sends `"name":""`.
    std::filesystem::create_directory(folder.path() + "/shots");
    const std::string shots = std::filesystem::canonical(folder.path() + "/shots").string();
    app.reply(R"({"status":"error","message":"not an image"})");
    app.reply(R"({"status":"video","path":"/vorn/media/x.png"})");
    const VornRun folder_given = vorn({"image", "add", "shots/", "--session", "s1"});
    EXPECT_EQ(folder_given.err, "vorn: not an image\n");
    EXPECT_EQ(folder_given.exit_code, 1);
    vorn({"image", "add", "shots", "", "--session", "s1"});
    const auto requests = app.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], R"({"v":21,"cmd":"add_image","sessionId":"s1","path":")" + shots +
                               R"("})"
                               "\n");
    EXPECT_EQ(requests[1], R"({"v":21,"cmd":"add_image","sessionId":"s1","path":")" + shots +
                               R"(","name":""})"
                               "\n");
}

// The first case lacks both a session and a file, and the session error wins. The others give a
// session and so reach the file check, where the hint speaks of a screenshot or a video depending
// on the command. No reply is queued, as none of these runs may send a request.
TEST_F(MediaCommands, CheckTheSessionThenTheFileBeforeSending) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"image", "add", "missing.png"},
         "which session? Pass --session <id>, or run this from inside a Vorn session."},
        {{"image", "add", "missing.png", "--session", "s1"},
         "missing.png: No such file or directory (os error 2). A screenshot made on another machine has to be copied here first."},
        {{"video", "add", "missing.mov", "--session", "s1"},
         "missing.mov: No such file or directory (os error 2). A video made on another machine has to be copied here first."},
        {{"video", "add", "clip.webm/x", "--session", "s1"},
         "clip.webm/x: Not a directory (os error 20). A video made on another machine has to be copied here first."},
    };
    // The last case depends on this file: `clip.webm/x` gives "Not a directory" only because
    // `clip.webm` exists and is a plain file. Without it the error would be number 2, like the
    // others.
    make_file("clip.webm");
    for (const auto& c : cases) {
        const VornRun run = vorn(c.args);
        EXPECT_EQ(run.err, "vorn: " + c.error + "\n");
        EXPECT_EQ(run.exit_code, 1);
    }
    EXPECT_TRUE(app.requests().empty());
}

TEST_F(MediaCommands, AWrongAnswerFailsAndMachineIsRefused) {
    // The file has to exist, or the first run would stop at the file check and never get the wrong
    // answer.
    make_file("shot.png");
    app.reply(R"({"status":"session","session":{"sessionId":"s1","title":"T","cwd":"/","projectPath":"/",)"
              R"("status":"idle","modified":"x"}})");
    const VornRun wrong = vorn({"image", "add", "shot.png", "--session", "s1"});
    EXPECT_EQ(wrong.err,
              "vorn: the app answered \"session\" to a different command — versions may disagree\n");
    EXPECT_EQ(wrong.exit_code, 1);
    const VornRun remote = vorn({"--machine", "studio", "image", "add", "shot.png", "--session", "s1"});
    EXPECT_EQ(remote.err, "vorn: --machine takes session, draft, issue, browser, share and bot commands\n");
    // Still one request after two runs: the --machine refusal comes from `cli_main` before the
    // command is dispatched, so the second run sends nothing.
    EXPECT_EQ(app.requests().size(), 1u);
}

// Also an empty fixture; these tests need no files, only the fake app and the session variable.
class ShareCommands : public testing::CommandTest {};

TEST_F(ShareCommands, StartPrintsTheLinkOfThatPort) {
    const std::string shared =
        R"({"status":"shared","shares":[{"port":4000,"url":"https://a","sessionId":"s1"},)"
        R"({"port":3000,"url":"https://b","sessionId":"s1"}]})";
    app.reply(shared);
    app.reply(shared);
    EXPECT_EQ(vorn({"share", "3000", "--session", "s1"}).out, "https://b\n");
    EXPECT_EQ(vorn({"share", "start", "3000"}, {{"VORN_SESSION_ID", "s1"}}).out, "https://b\n");
    const auto requests = app.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], R"({"v":8,"cmd":"share","sessionId":"s1","action":{"verb":"start","port":3000}})"
                           "\n");
    // `share 3000` is short for `share start 3000`, and a session from the option or from the
    // environment gives the same request, byte for byte.
    EXPECT_EQ(requests[1], requests[0]);
}

// The same reply, listing only port 4000, is a failure for `start 3000` and a success for `stop
// 3000`: start needs its own port in the list, while stop only needs a `shared` reply.
TEST_F(ShareCommands, StartFailsWhenTheAppSharedSomethingElseAndStopPrintsNothing) {
    app.reply(R"({"status":"shared","shares":[{"port":4000,"url":"https://a","sessionId":"s1"}]})");
    app.reply(R"({"status":"shared","shares":[{"port":4000,"url":"https://a","sessionId":"s1"}]})");
    app.reply(R"({"status":"shared","shares":[]})");
    const VornRun other = vorn({"share", "start", "3000", "--session", "s1"});
    EXPECT_EQ(other.err, "vorn: the app shared nothing\n");
    EXPECT_EQ(other.exit_code, 1);
    const VornRun stop = vorn({"share", "stop", "3000", "--session", "s1"});
    EXPECT_EQ(stop.out, "");
    EXPECT_EQ(stop.err, "");
    EXPECT_EQ(stop.exit_code, 0);
    EXPECT_EQ(app.requests().at(1),
              R"({"v":8,"cmd":"share","sessionId":"s1","action":{"verb":"stop","port":3000}})"
              "\n");
    // Port 0 is a port the parser takes; the app decides what it means.
    vorn({"share", "start", "0", "--session", "s1"});
    // Only the request is checked here. The empty list queued for this run holds no link for port
    // 0, so its outcome is not part of the test.
    EXPECT_EQ(app.requests().at(2),
              R"({"v":8,"cmd":"share","sessionId":"s1","action":{"verb":"start","port":0}})"
              "\n");
}

// The first run has session `x` in the option and `s1` in the environment, and `parentSessionId`
// must be `s1`. With --all the project path is sent as null.
TEST_F(ShareCommands, LsListsRowsOrJsonAndUsesTheCallingSessionNotSessionOption) {
    app.reply(R"({"status":"shared","shares":[{"port":3000,"url":"https://b","sessionId":"s1"}]})");
    app.reply(R"({"status":"shared","shares":[]})");
    app.reply(R"({"status":"shared","shares":[]})");
    EXPECT_EQ(vorn({"share", "ls", "--all", "--session", "x"}, {{"VORN_SESSION_ID", "s1"}}).out,
              "s1  3000  https://b\n");
    EXPECT_EQ(app.requests().at(0),
              R"({"v":10,"cmd":"list_shares","all":true,"projectPath":null,"parentSessionId":"s1"})"
              "\n");
    // An empty list is a success, and its message goes to standard error so that standard output
    // stays empty. With --json the same answer prints `[]`, which a script can still parse.
    const VornRun none = vorn({"share", "ls"});
    EXPECT_EQ(none.err, "Nothing shared.\n");
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_EQ(vorn({"share", "ls", "--json"}).out, "[]\n");
}

// A missing verb is a usage error with status 2 even though a session is given; a missing session
// is a failure with status 1. Neither run reaches the app.
TEST_F(ShareCommands, NeedsAVerbAndASession) {
    const VornRun verb = vorn({"share", "--session", "s1"});
    EXPECT_EQ(verb.err,
              "error: name a verb: start, stop or ls\n\nUsage: vorn share [OPTIONS] [COMMAND]\n\n"
              "For more information, try '--help'.\n");
    EXPECT_EQ(verb.exit_code, 2);
    const VornRun session = vorn({"share", "start", "3000"});
    EXPECT_EQ(session.err,
              "vorn: which session? Pass --session <id>, or run this from inside a Vorn session.\n");
    EXPECT_EQ(session.exit_code, 1);
    EXPECT_TRUE(app.requests().empty());
}

TEST_F(ShareCommands, ErrorAndMachine) {
    app.reply(R"({"status":"error","message":"nothing listens on 3000"})");
    app.reply(R"({"status":"shared","shares":[]})");
    EXPECT_EQ(vorn({"share", "start", "3000", "--session", "s1"}).err, "vorn: nothing listens on 3000\n");
    // --machine is accepted after the subcommand here and before it in the browser test. The
    // wrapper again carries version 12, and the inner share request has none.
    vorn({"share", "stop", "3000", "--session", "s1", "--machine", "studio"});
    EXPECT_EQ(app.requests().at(1),
              R"({"v":12,"cmd":"on_machine","machine":"studio","request":{"cmd":"share","sessionId":"s1",)"
              R"("action":{"verb":"stop","port":3000}}})"
              "\n");
}

}  // namespace
}  // namespace cli
