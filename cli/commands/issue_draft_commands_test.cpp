// `issue link|unlink` and the draft commands end to end.

#include "cli/commands/command_fixture.h"
#include "cli/commands/issue_commands.h"

namespace cli {
namespace {

using testing::VornRun;

// Has 36 characters with dashes at 8, 13, 18 and 23, so as the first word after `link` it is taken
// as the session and not as an issue.
constexpr const char* uuid = "0f8c2a7e-1b2c-4d3e-8f90-a1b2c3d4e5f6";

class IssueCommands : public testing::CommandTest {};

TEST(SessionIdShape, IsACanonicalUuidOfEitherCase) {
    EXPECT_TRUE(looks_like_session_id(uuid));
    EXPECT_TRUE(looks_like_session_id("0F8C2A7E-1B2C-4D3E-8F90-A1B2C3D4E5F6"));
    EXPECT_FALSE(looks_like_session_id("0f8c2a7e-1b2c-4d3e-8f90-a1b2c3d4e5f"));    // 35
    EXPECT_FALSE(looks_like_session_id("0f8c2a7e-1b2c-4d3e-8f90-a1b2c3d4e5f60"));  // 37
    // Still 36 characters long, but index 8 now holds a digit and the dash sits at 9, so only the
    // position check can turn it down.
    EXPECT_FALSE(looks_like_session_id("0f8c2a7e1-b2c-4d3e-8f90-a1b2c3d4e5f6"));   // a dash moved
    // Length and dashes are right here; the `g` at index 34 fails the hexadecimal check.
    EXPECT_FALSE(looks_like_session_id("0f8c2a7e-1b2c-4d3e-8f90-a1b2c3d4e5g6"));
    EXPECT_FALSE(looks_like_session_id("ZEM-53"));
}

TEST_F(IssueCommands, LinkSendsEveryIssueAndPrintsTheSessionsList) {
    app.reply(R"({"status":"linked","issues":[{"identifier":"ZEM-53","title":"Login","url":"https://x/53"},)"
              R"({"identifier":"o/r#12","title":"Crash","url":"https://x/12"}]})");
    // The environment names a different session on purpose: the id given before the issues has to
    // win, and the request below must carry it and not `other`.
    const VornRun run = vorn({"issue", "link", uuid, "ZEM-53", "o/r#12"}, {{"VORN_SESSION_ID", "other"}});
    // The leading id has left the word list, so two issues remain, in the order typed. Options
    // that were not given travel as explicit nulls, and the comparison covers the whole line with
    // its closing newline.
    EXPECT_EQ(only_request(), std::string(R"({"v":6,"cmd":"link_issues","sessionId":")") + uuid +
                                  R"(","issues":[{"identifier":"ZEM-53","title":null,"url":null},)"
                                  R"({"identifier":"o/r#12","title":null,"url":null}],"unlink":false})"
                                  "\n");
    EXPECT_EQ(run.out, "ZEM-53: Login  https://x/53\no/r#12: Crash  https://x/12\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
}

TEST_F(IssueCommands, OneIssueCarriesItsTitleAndUrlAndUnlinkSaysWhenNoneAreLeft) {
    app.reply(R"({"status":"linked","issues":[]})");
    // The first word is no session id and --session is absent, so the session comes from
    // VORN_SESSION_ID. Its value `s1` is sent as it stands: the id shape is asked only of the
    // first word, never of a session named in another way.
    const VornRun run =
        vorn({"issue", "unlink", "ZEM-53", "--title", "T", "--url", "U"}, {{"VORN_SESSION_ID", "s1"}});
    EXPECT_EQ(
        only_request(),
        R"({"v":6,"cmd":"link_issues","sessionId":"s1","issues":[{"identifier":"ZEM-53","title":"T","url":"U"}],)"
        R"("unlink":true})"
        "\n");
    // Standard output stays empty when no issues are left, so a script reading the list gets no
    // lines; the sentence for people goes to standard error.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "No issues on this session.\n");
    EXPECT_EQ(run.exit_code, 0);
}

// Each case trips a different check in run_issue_link. The lone id in the third case is taken as
// the session, which leaves no issue words; the fourth has a session but gives one url for two
// issues.
TEST_F(IssueCommands, RefusesAmbiguousLinesBeforeSending) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string error;
    } cases[] = {
        {{"issue", "link", uuid, "ZEM-1", "--session", uuid},
         {},
         "name the session once: --session, or before the issues"},
        {{"issue", "link", "ZEM-1"},
         {},
         "no session named, and VORN_SESSION_ID is not set: name the session, as printed by `vorn session ls`"},
        {{"issue", "link", uuid}, {}, "name at least one issue, like ZEM-53"},
        {{"issue", "link", "A-1", "A-2", "--url", "u"},
         {{"VORN_SESSION_ID", "s1"}},
         "--title and --url describe one issue, so name one"},
    };
    for (const auto& c : cases) {
        const VornRun run = vorn(c.args, c.env);
        EXPECT_EQ(run.err, "vorn: " + c.error + "\n");
        EXPECT_EQ(run.exit_code, 1);
    }
    // Shows that the checks run before the app is asked: after all four refusals it has received
    // nothing.
    EXPECT_TRUE(app.requests().empty());
}

TEST_F(IssueCommands, ErrorWrongStatusAndMachine) {
    // Replies are queued ahead and used up in order, one for each command below: the app's own
    // error, a status that does not fit the request, then a valid answer for the run with
    // --machine.
    app.reply(R"({"status":"error","message":"no such session"})");
    app.reply(testing::wrong_status_reply);
    app.reply(R"({"status":"linked","issues":[]})");
    EXPECT_EQ(vorn({"issue", "link", "--session", "s1", "A-1"}).err, "vorn: no such session\n");
    const VornRun wrong = vorn({"issue", "link", "--session", "s1", "A-1"});
    EXPECT_EQ(wrong.err, testing::wrong_status_error);
    EXPECT_EQ(wrong.exit_code, 1);
    // With --machine the same request travels inside an `on_machine` envelope. The version number
    // then stands on the envelope, and the inner request has none.
    vorn({"--machine", "studio", "issue", "link", "--session", "s1", "A-1"});
    EXPECT_EQ(
        app.requests().at(2),
        R"({"v":12,"cmd":"on_machine","machine":"studio","request":{"cmd":"link_issues","sessionId":"s1",)"
        R"("issues":[{"identifier":"A-1","title":null,"url":null}],"unlink":false}})"
        "\n");
}

// Builds one draft row as the app would send it. The id and prompt are pasted in without escaping,
// so a caller must pass text that is already valid inside a JSON string: a line break is written
// `\\n` in C++ to reach the parser as `\n`.
std::string draft_json(const std::string& id, const std::string& prompt, bool worktree = true) {
    return R"({"id":")" + id + R"(","prompt":")" + prompt +
           R"(","projectPath":"/src/app","harness":"claude_code","model":"opus","effort":null,"useWorktree":)" +
           (worktree ? "true" : "false") + R"(,"created":"2026-01-02T03:04:05Z"})";
}

class DraftCommands : public testing::CommandTest {};

TEST_F(DraftCommands, NewSavesTheDraftAndPrintsItsId) {
    app.reply(R"({"status":"draft","draft":)" + draft_json("d1", "p") + "}");
    // The calling session becomes the draft's parent, as parentSessionId in the request shows.
    // Options left out, such as --effort, are sent as null.
    const VornRun run = vorn({"draft", "new", "fix it", "--project", "/src/app", "--model", "opus", "--fast"},
                             {{"VORN_SESSION_ID", "parent"}});
    EXPECT_EQ(
        only_request(),
        R"({"v":7,"cmd":"create_draft","prompt":"fix it","projectPath":"/src/app","model":"opus","effort":null,)"
        R"("harness":null,"parentSessionId":"parent","fast":true,"base":null})"
        "\n");
    // The id stands alone on standard output so that a script can capture it; the explanation goes
    // to standard error.
    EXPECT_EQ(run.out, "d1\n");
    EXPECT_EQ(run.err, "Saved a draft. It shows in the user's sidebar until started.\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST_F(DraftCommands, LsListsEveryDraftWithoutAskingGit) {
    // The first prompt opens with two blank lines and an indented line, and has more text after
    // it. The listing must show just `First line`: the first line with text, without its indent.
    app.reply(R"({"status":"drafts","drafts":[)" + draft_json("d1", "\\n\\n  First line\\nmore") + "," +
              draft_json("d2", "Other", false) + "]}");
    const VornRun run = vorn({"draft", "ls"}, {{"VORN_SESSION_ID", "parent"}});
    // Unlike `draft new`, listing does not pass on the calling session: VORN_SESSION_ID is set for
    // this run, yet parentSessionId is null.
    EXPECT_EQ(only_request(),
              R"({"v":7,"cmd":"list_drafts","all":true,"projectPath":null,"parentSessionId":null})"
              "\n");
    // The `[checkout]` mark appears only for d2, whose useWorktree is false; a draft that will use
    // a worktree gets no mark.
    EXPECT_EQ(run.out,
              "d1  claude_code  opus  First line\n"
              "d2  claude_code  opus  [checkout]  Other\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST_F(DraftCommands, LsOfNothingNamesTheProjectOrPrintsAnEmptyArray) {
    app.reply(R"({"status":"drafts","drafts":[]})");
    app.reply(R"({"status":"drafts","drafts":[]})");
    app.reply(R"({"status":"drafts","drafts":[]})");
    EXPECT_EQ(vorn({"draft", "ls"}).err, "No drafts.\n");
    EXPECT_EQ(vorn({"draft", "ls", "--project", "/src/app"}).err, "No drafts in that project.\n");
    // Naming a project turns `all` off and fills projectPath; the plain listing in the test above
    // sends the opposite pair.
    EXPECT_EQ(app.requests().at(1),
              R"({"v":7,"cmd":"list_drafts","all":false,"projectPath":"/src/app","parentSessionId":null})"
              "\n");
    const VornRun json = vorn({"draft", "ls", "--json"});
    // With --json an empty result is still a valid document on standard output, and the `No
    // drafts.` note is left out.
    EXPECT_EQ(json.out, "[]\n");
    EXPECT_EQ(json.err, "");
}

TEST_F(DraftCommands, LsJsonPrintsTheRowsPretty) {
    app.reply(R"({"status":"drafts","drafts":[)" + draft_json("d1", "p") + "]}");
    // The keys keep the order of the reply, and the null effort is printed and not dropped.
    EXPECT_EQ(vorn({"draft", "ls", "--json"}).out,
              "[\n  {\n    \"id\": \"d1\",\n    \"prompt\": \"p\",\n    \"projectPath\": \"/src/app\",\n"
              "    \"harness\": \"claude_code\",\n    \"model\": \"opus\",\n    \"effort\": null,\n"
              "    \"useWorktree\": true,\n    \"created\": \"2026-01-02T03:04:05Z\"\n  }\n]\n");
}

TEST_F(DraftCommands, RmAndStartSayWhatHappened) {
    // The prompt is indented and runs over two lines, but the removal message must quote only `Do
    // it`.
    app.reply(R"({"status":"draft","draft":)" + draft_json("d1", "  Do it\\nnow") + "}");
    // The two start replies differ in their optional fields. This one has a machine and a base_ref
    // but no worktreeName, so the message says `on studio`, `in the project checkout` and `based
    // on main`; the next has only a worktreeName, and the message shrinks to `in worktree wt-8`.
    app.reply(
        R"({"status":"created","session":{"sessionId":"s9","title":"Do it","cwd":"/src/app",)"
        R"("projectPath":"/src/app","status":"running","modified":"x","machine":"studio"},"base_ref":"main"})");
    app.reply(
        R"({"status":"created","session":{"sessionId":"s8","title":"T","cwd":"/src/app",)"
        R"("projectPath":"/src/app","status":"running","modified":"x","worktreeName":"wt-8"},"warning":"w"})");
    const VornRun rm = vorn({"draft", "rm", "d1"});
    EXPECT_EQ(rm.err, "Removed \"Do it\".\n");
    const VornRun start = vorn({"draft", "start", "d1"}, {{"VORN_SESSION_ID", "parent"}});
    EXPECT_EQ(start.out, "s9\n");
    EXPECT_EQ(start.err, "Started \"Do it\" on studio in the project checkout, based on main\n");
    EXPECT_EQ(vorn({"draft", "start", "d2"}).err, "Started \"T\" in worktree wt-8\n");
    const auto requests = app.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], R"({"v":7,"cmd":"remove_draft","id":"d1"})"
                           "\n");
    // The session that runs `draft start` is sent as the parent of the new one.
    EXPECT_EQ(requests[1], R"({"v":7,"cmd":"start_draft","id":"d1","parentSessionId":"parent"})"
                           "\n");
}

TEST_F(DraftCommands, ErrorWrongStatusAndMachine) {
    app.reply(R"({"status":"error","message":"no such draft"})");
    app.reply(testing::wrong_status_reply);
    app.reply(R"({"status":"drafts","drafts":[]})");
    const VornRun error = vorn({"draft", "rm", "d1"});
    EXPECT_EQ(error.err, "vorn: no such draft\n");
    EXPECT_EQ(error.exit_code, 1);
    EXPECT_EQ(vorn({"draft", "start", "d1"}).err, testing::wrong_status_error);
    // Here --machine follows the subcommand, while the issue test puts it before; both places lead
    // to the same envelope.
    vorn({"draft", "ls", "--machine", "studio"});
    EXPECT_EQ(app.requests().at(2),
              R"({"v":12,"cmd":"on_machine","machine":"studio","request":{"cmd":"list_drafts","all":true,)"
              R"("projectPath":null,"parentSessionId":null}})"
              "\n");
}

}  // namespace
}  // namespace cli
