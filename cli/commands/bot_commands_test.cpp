// The bot and routine commands end to end, and their colour and row rules.

#include "cli/commands/bot_commands.h"

#include "cli/commands/command_fixture.h"
#include "cli/support/error.h"

namespace cli {
namespace {

using testing::VornRun;

// A bot as the app reports it. `extra` is spliced in before the closing brace, so it must begin
// with a comma; role and tasks are left out unless a test adds them.
std::string bot_json(const std::string& extra = "") {
    return R"({"id":"b1","name":"Scout","path":"/bots/scout","sessionId":"c1","shape":null,"hue":null,"working":false)" +
           extra + "}";
}

// Built like `bot_json`. The schedule is capitalised on purpose of comparison: confirmations lower
// it, while listed rows keep it as it came. With no next run here, tests that need one add it
// through `extra`.
std::string routine_json(const std::string& extra = "") {
    return R"({"id":"r1","bot":"Scout","name":"Morning","prompt":"p","schedule":"Every Day at 9:00","paused":false)" +
           extra + "}";
}

TEST(BotColour, IsANameOfTheTableOrANumber) {
    // Surrounding blanks and case are ignored for names.
    EXPECT_EQ(hue_from_colour("  TEAL "), 185);
    EXPECT_EQ(hue_from_colour("pink"), 340);
    EXPECT_EQ(hue_from_colour("200"), 200);
    // Hues beyond a full circle, and negative ones, pass through without being wrapped or refused.
    EXPECT_EQ(hue_from_colour("400"), 400);
    EXPECT_EQ(hue_from_colour("-12.5"), -12.5);
    try {
        // Must throw, so reaching the next line is itself a failure. The expected text shows the
        // word trimmed and lowered, followed by the names in table order.
        hue_from_colour(" Mauve\t");
        ADD_FAILURE() << "mauve is no colour";
    } catch (const Error& error) {
        EXPECT_STREQ(
            error.what(),
            "no colour \"mauve\" — try red, orange, amber, green, teal, blue, purple, pink, or a hue in degrees");
    }
}

TEST(BotRows, ShowChatRoleAndTasks) {
    // Leaving out the session id and role exercises both placeholders: "-" padded to 36 columns,
    // and "none written yet".
    BotSummary bot{.id = "b1", .name = "Scout", .working = true};
    // The first path ends in a slash and must still give "app"; the second is nothing but a slash
    // and is shown whole. The second task also has neither branch nor work in progress, so no
    // commas follow it.
    bot.tasks = {
        {.session_id = "t1", .title = "Fix", .project_path = "/src/app/", .branch = "feat", .working = true},
        {.session_id = "t2", .title = "Root", .project_path = "/"}};
    EXPECT_EQ(bot_rows(bot),
              "b1  -                                     Scout  (working)\n"
              "    role: none written yet\n"
              "    task: \"Fix\" (t1) in app, feat, working\n"
              "    task: \"Root\" (t2) in /\n");
}

TEST(RoutineRows, ShowStateCheckAndLastResult) {
    // With neither a next run nor a pause, the state reads "next -". The schedule is padded to 22
    // columns.
    RoutineSummary routine{.id = "r1", .bot = "Scout", .name = "Morning", .schedule = "every day"};
    EXPECT_EQ(routine_rows(routine), "r1  every day               Morning  (next -, bot Scout)\n");
    // Now "paused" takes the place of the next run, and the check and the result each add an
    // indented line. No time of the last run is set, hence the "-" in brackets after the result.
    routine.paused = true;
    routine.check = "test -f x";
    routine.last_result = "ok";
    EXPECT_EQ(
        routine_rows(routine),
        "r1  every day               Morning  (paused, bot Scout)\n    check: test -f x\n    last: ok (-)\n");
}

// Each test queues the app's replies in the order its runs will use them, then compares output,
// exit code and the requests received.
class BotCommands : public testing::CommandTest {};

TEST_F(BotCommands, NewSendsTheHueAndShowsHowToSendTheFirstMessage) {
    app.reply(R"({"status":"bot","bot":)" + bot_json() + "}");
    app.reply(R"({"status":"bot","bot":)" + bot_json() + "}");
    // The blank and the capital in " Blue" are deliberate: the name still resolves to 250, which
    // is sent as 250.0.
    const VornRun run = vorn({"bot", "new", "Scout", "--colour", " Blue"});
    EXPECT_EQ(run.out, "b1\n");
    EXPECT_EQ(
        run.err,
        "Made \"Scout\". Its chat starts with the first message: `vorn bot send \"Scout\" \"<message>\"`.\n");
    // With a machine named, the suggested command has to repeat the flag, or following it would
    // address a different app.
    const VornRun remote = vorn({"--machine", "studio", "bot", "new", "Scout", "--shape", "owl"});
    EXPECT_EQ(
        remote.err,
        "Made \"Scout\". Its chat starts with the first message: `vorn --machine studio bot send \"Scout\" \"<message>\"`.\n");
    const auto requests = app.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], R"({"v":17,"cmd":"create_bot","name":"Scout","shape":null,"hue":250.0})"
                           "\n");
    // For another machine the same command travels inside an `on_machine` envelope; the version
    // stands on the envelope and not on the inner request. A shape without a colour leaves the hue
    // null.
    EXPECT_EQ(requests[1],
              R"({"v":12,"cmd":"on_machine","machine":"studio","request":{"cmd":"create_bot","name":"Scout",)"
              R"("shape":"owl","hue":null}})"
              "\n");
}

TEST_F(BotCommands, NewWithAnUnknownColourSendsNothing) {
    // Uses the `--color` spelling, which is accepted as well. No reply is queued, since the colour
    // is refused before the app is contacted.
    const VornRun run = vorn({"bot", "new", "Scout", "--color", "mauve"});
    EXPECT_EQ(
        run.err,
        "vorn: no colour \"mauve\" — try red, orange, amber, green, teal, blue, purple, pink, or a hue in degrees\n");
    EXPECT_EQ(run.exit_code, 1);
    // Guards the order inside `run_new`: looking the colour up after the call would leave a bot
    // behind although the command failed.
    EXPECT_TRUE(app.requests().empty());
}

TEST_F(BotCommands, LsPrintsRowsOrJsonOrSaysThereAreNone) {
    const std::string listed = R"({"status":"bots","bots":[)" +
                               bot_json(R"(,"role":"Watches CI","tasks":[{"sessionId":"t1","title":"Fix",)"
                                        R"("projectPath":"/src/app","branch":null,"working":false}])") +
                               "]}";
    // The same reply is queued twice, once for the rows and once for the JSON, so the two forms
    // describe the same bot.
    app.reply(listed);
    app.reply(listed);
    app.reply(R"({"status":"bots","bots":[]})");
    const VornRun rows = vorn({"bot", "ls"});
    EXPECT_EQ(
        rows.out,
        "b1  c1                                    Scout\n    role: Watches CI\n    task: \"Fix\" (t1) in app\n");
    // Absent values are printed as null rather than dropped, so a script finds the same keys for
    // each bot.
    EXPECT_EQ(
        vorn({"bot", "ls", "--json"}).out,
        "[\n  {\n    \"id\": \"b1\",\n    \"name\": \"Scout\",\n    \"path\": \"/bots/scout\",\n"
        "    \"sessionId\": \"c1\",\n    \"shape\": null,\n    \"hue\": null,\n    \"role\": \"Watches CI\",\n"
        "    \"working\": false,\n    \"tasks\": [\n      {\n        \"sessionId\": \"t1\",\n"
        "        \"title\": \"Fix\",\n        \"projectPath\": \"/src/app\",\n        \"branch\": null,\n"
        "        \"working\": false\n      }\n    ]\n  }\n]\n");
    // The note about an empty list goes to standard error, leaving standard output free of rows.
    EXPECT_EQ(vorn({"bot", "ls"}).err, "No bots.\n");
    EXPECT_EQ(app.requests().at(0), R"({"v":17,"cmd":"list_bots"})"
                                    "\n");
}

TEST_F(BotCommands, SendSaysWhetherItWasSentOrQueued) {
    app.reply(R"({"status":"bot_sent","bot":)" + bot_json() + R"(,"queued":false})");
    app.reply(R"({"status":"bot_sent","bot":)" + bot_json() + R"(,"queued":true})");
    // The sender's session comes from the environment, not from an option; the run below sets no
    // variable and sends null instead.
    const VornRun sent = vorn({"bot", "send", "Scout", "look"}, {{"VORN_SESSION_ID", "s1"}});
    EXPECT_EQ(sent.out, "Sent to bot \"Scout\" (b1).\n");
    // A message delivered at once needs no further explanation, so standard error stays empty.
    EXPECT_EQ(sent.err, "");
    const VornRun queued = vorn({"bot", "send", "Scout", "look", "--ask"});
    EXPECT_EQ(queued.out, "Queued for bot \"Scout\" (b1).\n");
    EXPECT_EQ(queued.err, "It is mid-turn and will pick it up.\n");
    const auto requests = app.requests();
    // Without `--ask` the field is left out entirely and the request keeps version 17; with it,
    // the field appears and the version rises to 24.
    EXPECT_EQ(requests.at(0),
              R"({"v":17,"cmd":"send_to_bot","bot":"Scout","prompt":"look","fromSessionId":"s1"})"
              "\n");
    EXPECT_EQ(requests.at(1),
              R"({"v":24,"cmd":"send_to_bot","bot":"Scout","prompt":"look","fromSessionId":null,"ask":true})"
              "\n");
}

TEST_F(BotCommands, RenameAndRmConfirmWithTheName) {
    app.reply(R"({"status":"bot","bot":)" + bot_json() + "}");
    app.reply(R"({"status":"bot","bot":)" + bot_json() + "}");
    // The third reply has a status that does not fit the command. It must end in an error and exit
    // code 1, not in a confirmation.
    app.reply(testing::wrong_status_reply);
    EXPECT_EQ(vorn({"bot", "rename", "b1", "Scout"}).err, "Renamed it \"Scout\".\n");
    // The bot is addressed as "b1" but confirmed as "Scout", which shows that the name comes from
    // the reply.
    EXPECT_EQ(vorn({"bot", "rm", "b1"}).err, "Deleted \"Scout\".\n");
    const VornRun wrong = vorn({"bot", "rm", "b1"});
    EXPECT_EQ(wrong.err, testing::wrong_status_error);
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_EQ(app.requests().at(0), R"({"v":17,"cmd":"rename_bot","bot":"b1","name":"Scout"})"
                                    "\n");
    EXPECT_EQ(app.requests().at(1), R"({"v":17,"cmd":"remove_bot","bot":"b1"})"
                                    "\n");
}

// The schedule is lowered with the C library's UTF-8 case tables, which the shipped program loads itself.
TEST_F(BotCommands, RoutineAddLowersTheScheduleBeyondAscii) {
    // "ÄBEND" and "Ωmega" would keep their capitals if only ASCII letters were lowered.
    app.reply(R"({"status":"routine","routine":{"id":"r1","bot":"Scout","name":"Morning","prompt":"p",)"
              R"("schedule":"Jeden ÄBEND um 9:00, Ωmega","paused":false,"nextRun":"morgen 9:00"}})");
    const VornRun run = vorn({"bot", "routine", "add", "Morning", "p", "--every", "day", "--bot", "Scout"},
                             {{"VORN_SESSION_ID", "s1"}});
    // Only the schedule is lowered; the routine's name keeps its capital.
    EXPECT_EQ(run.err, "Made \"Morning\", jeden äbend um 9:00, ωmega. Next run morgen 9:00.\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST_F(BotCommands, RoutineAddSendsTheScheduleAsTypedAndConfirms) {
    app.reply(R"({"status":"routine","routine":)" + routine_json(R"(,"nextRun":"tomorrow 9:00")") + "}");
    const VornRun run =
        vorn({"bot", "routine", "add", "Morning", "p", "--every", "day", "--at", "9:00", "--bot", "Scout"},
             {{"VORN_SESSION_ID", "s1"}});
    // Options that were not given are sent as null rather than left out, and "day" and "9:00"
    // travel exactly as typed.
    EXPECT_EQ(
        only_request(),
        R"({"v":23,"cmd":"add_routine","bot":"Scout","fromSessionId":"s1","name":"Morning","prompt":"p",)"
        R"("every":"day","at":"9:00","days":null,"check":null})"
        "\n");
    // Standard output holds the id alone, so a script can capture it without cutting the
    // confirmation away.
    EXPECT_EQ(run.out, "r1\n");
    EXPECT_EQ(run.err, "Made \"Morning\", every day at 9:00. Next run tomorrow 9:00.\n");
}

TEST_F(BotCommands, RoutineLsPrintsRowsOrJsonOrSaysThereAreNone) {
    // Neither a next run nor a last run is given, so a "-" stands in for each. The row keeps the
    // schedule's capitals, unlike the confirmation after adding.
    app.reply(R"({"status":"routines","routines":[)" + routine_json(R"(,"check":"true","lastResult":"ok")") +
              "]}");
    app.reply(R"({"status":"routines","routines":[]})");
    app.reply(R"({"status":"routines","routines":[]})");
    EXPECT_EQ(
        vorn({"bot", "routine", "ls", "--bot", "Scout"}).out,
        "r1  Every Day at 9:00       Morning  (next -, bot Scout)\n    check: true\n    last: ok (-)\n");
    EXPECT_EQ(vorn({"bot", "routine", "ls"}).err, "No routines.\n");
    // With JSON asked for, an empty list is printed as an empty array instead of the note that the
    // previous run expects.
    EXPECT_EQ(vorn({"bot", "routine", "ls", "--json"}).out, "[]\n");
    EXPECT_EQ(app.requests().at(0), R"({"v":23,"cmd":"list_routines","bot":"Scout","fromSessionId":null})"
                                    "\n");
}

TEST_F(BotCommands, RoutineActionsConfirmWithTheName) {
    const std::string reply = R"({"status":"routine","routine":)" + routine_json() + "}";
    // All four commands receive the same reply, so the differences in wording come from the
    // command alone.
    for (int i = 0; i < 4; ++i) app.reply(reply);
    EXPECT_EQ(vorn({"bot", "routine", "pause", "Morning"}).err, "Paused \"Morning\".\n");
    // The reply has no next run, so the sentence about it is empty and the space before it
    // remains.
    EXPECT_EQ(vorn({"bot", "routine", "resume", "Morning"}).err, "Resumed \"Morning\". \n");
    EXPECT_EQ(vorn({"bot", "routine", "rm", "r1"}).err, "Deleted \"Morning\".\n");
    EXPECT_EQ(vorn({"bot", "routine", "run", "r1"}, {{"VORN_SESSION_ID", "s1"}}).err,
              "\"Morning\" runs within 30 seconds, in a session of its own.\n");
    const auto requests = app.requests();
    ASSERT_EQ(requests.size(), 4u);
    // Pause and resume share one command name and differ only in the flag.
    EXPECT_EQ(requests[0],
              R"({"v":23,"cmd":"set_routine_paused","routine":"Morning","paused":true,"fromSessionId":null})"
              "\n");
    EXPECT_EQ(requests[1],
              R"({"v":23,"cmd":"set_routine_paused","routine":"Morning","paused":false,"fromSessionId":null})"
              "\n");
    EXPECT_EQ(requests[2], R"({"v":23,"cmd":"remove_routine","routine":"r1","fromSessionId":null})"
                           "\n");
    // Only this run sets the session variable, so only this request carries a session id.
    EXPECT_EQ(requests[3], R"({"v":23,"cmd":"run_routine","routine":"r1","fromSessionId":"s1"})"
                           "\n");
}

TEST_F(BotCommands, RoutineErrorsAndMachine) {
    // An error reply is shown with the program's name in front of the app's own message, and the
    // run ends with exit code 1.
    app.reply(R"({"status":"error","message":"no routine Morning"})");
    app.reply(R"({"status":"routines","routines":[]})");
    const VornRun error = vorn({"bot", "routine", "run", "Morning"});
    EXPECT_EQ(error.err, "vorn: no routine Morning\n");
    EXPECT_EQ(error.exit_code, 1);
    // Only the request matters here. It shows that listing routines is wrapped for another machine
    // just as creating a bot is, with the unset bot and session sent as null.
    vorn({"--machine", "studio", "bot", "routine", "ls"});
    EXPECT_EQ(app.requests().at(1),
              R"({"v":12,"cmd":"on_machine","machine":"studio","request":{"cmd":"list_routines","bot":null,)"
              R"("fromSessionId":null}})"
              "\n");
}

}  // namespace
}  // namespace cli
