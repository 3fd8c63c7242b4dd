/*
 * Checks the rows' field tables from the outside: JSON text goes in through `read`, and the
 * decoded row, the error message, the written JSON or the debug text is compared with a literal.
 * Failures go through `error_of`, which turns the exception into text so that many faults fit in
 * one table. The literals fix key order, number format and wording exactly, so moving an entry in
 * a table or rewording a message shows up here. The tests share only constants and can run in any
 * order.
 */
#include "cli/app/reply_rows.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cli/support/json_reader.h"
#include "cli/support/json_writer.h"

namespace cli {
namespace {

// The row type can't be deduced from the text, so callers name it, as in `read<BotTask>(...)`.
template <class Row>
Row read(std::string_view text) {
    // Starts from the default member values, which is what the tests then expect to see for fields
    // that the text leaves out.
    Row row{};
    decode(JsonReader(text).read_value(), row);
    return row;
}

// Reads a row only for its failure; the decoded row is thrown away. Only DecodeError is caught, so
// an exception of an unrelated type reaches the test itself.
template <class Row>
std::string error_of(std::string_view text) {
    try {
        read<Row>(text);
    } catch (const DecodeError& error) {
        return error.what();
    }
    // Matches none of the expected messages, so a row that is wrongly accepted shows up as an
    // ordinary mismatch.
    return "(no error)";
}

// The required fields plus `branch` and `worktreeName`, without the outer braces, so that a test
// can add members before closing the object. In the fmt patterns `{{` and `}}` stand for literal
// braces, and the `{}` between them takes this text.
constexpr std::string_view first_eight =
    R"("sessionId":"s","title":"t","cwd":"/w","projectPath":"/p","branch":"b","worktreeName":"wt",)"
    R"("status":"idle","modified":"m")";

TEST(ReplyRows, SessionSummaryFillsWhatMayBeMissing) {
    auto full = read<SessionSummary>(fmt::format(
        R"({{{},"parentSessionId":"p0","hidden":true,"machine":"studio","held":true}})", first_eight));
    // Each value differs from its default, so a field that was skipped or stored in the wrong
    // member makes the comparison fail.
    EXPECT_EQ(full, (SessionSummary{.session_id = "s",
                                    .title = "t",
                                    .cwd = "/w",
                                    .project_path = "/p",
                                    .branch = "b",
                                    .worktree_name = "wt",
                                    .status = "idle",
                                    .modified = "m",
                                    .parent_session_id = "p0",
                                    .hidden = true,
                                    .machine = "studio",
                                    .held = true}));

    // Only the last four fields are missing here, the ones that may also be cut off the array
    // form.
    auto short_form = read<SessionSummary>(fmt::format("{{{}}}", first_eight));
    EXPECT_EQ(short_form.parent_session_id, std::nullopt);
    EXPECT_FALSE(short_form.hidden);
    EXPECT_EQ(short_form.machine, std::nullopt);
    EXPECT_FALSE(short_form.held);
    // The array form that stops after `modified` reads the same.
    EXPECT_EQ(read<SessionSummary>(R"(["s","t","/w","/p","b","wt","idle","m"])"), short_form);

    // One field is given as null and the other is left out, which covers both ways for an optional
    // to be none in an object.
    auto no_branch = read<SessionSummary>(
        R"({"sessionId":"s","title":"t","cwd":"/w","projectPath":"/p","status":"idle","modified":"m","branch":null})");
    EXPECT_EQ(no_branch.branch, std::nullopt);
    EXPECT_EQ(no_branch.worktree_name, std::nullopt);
}

TEST(ReplyRows, RefusesRowsWithTheTextsOfEachFault) {
    struct Case {
        std::string message;
        std::string error;
    };
    // Each initialiser runs its decode at once, so all messages exist before the first comparison.
    // Too few and too many elements read differently: 4 of 12 names the struct, while 13 says
    // "expected 12 elements in sequence". An absent `hidden` is fine but a null one is not, and a
    // known key given twice is refused.
    const Case cases[] = {
        {error_of<SessionSummary>(
             R"({"sessionId":"s","title":"t","cwd":"/w","projectPath":"/p","status":"i"})"),
         "missing field `modified`"},
        {error_of<SessionSummary>(R"(["s","t","/w","/p"])"),
         "invalid length 4, expected struct SessionSummary with 12 elements"},
        {error_of<SessionSummary>(R"(["s","t","/w","/p","b","wt","i","m",null,false,null,false,1])"),
         "invalid length 13, expected 12 elements in sequence"},
        {error_of<SessionSummary>(fmt::format(R"({{{},"hidden":null}})", first_eight)),
         "invalid type: null, expected a boolean"},
        {error_of<SessionSummary>(fmt::format(R"({{{},"title":"again"}})", first_eight)),
         "duplicate field `title`"},
        {error_of<SessionSummary>(R"("s1")"), "invalid type: string \"s1\", expected struct SessionSummary"},
        {error_of<DraftSummary>(
             R"({"id":"d","prompt":"p","projectPath":"/p","harness":"h","model":"m","created":"c"})"),
         "missing field `useWorktree`"},
        {error_of<RoutineSummary>(R"({"id":"r","bot":"b","name":"n","prompt":"p","schedule":"s"})"),
         "missing field `paused`"},
        {error_of<SharedPort>(R"({"port":70000,"url":"u"})"), "invalid value: integer `70000`, expected u16"},
        {error_of<SharedPort>(R"({"port":-1,"url":"u"})"), "invalid value: integer `-1`, expected u16"},
        {error_of<SharedPort>(R"({"port":8080.0,"url":"u"})"),
         "invalid type: floating point `8080.0`, expected u16"},
        {error_of<SharedPort>(R"({"port":"8080","url":"u"})"), "invalid type: string \"8080\", expected u16"},
        {error_of<SharedPort>(R"({"port":1,"url":"u","sessionId":null})"),
         "invalid type: null, expected a string"},
        {error_of<BotSummary>(R"({"id":"b","name":"n","path":"/p","hue":"blue"})"),
         "invalid type: string \"blue\", expected f64"},
        {error_of<BotSummary>(R"({"id":"b","name":"n","path":"/p","tasks":{}})"),
         "invalid type: map, expected a sequence"},
        {error_of<BotSummary>(R"({"id":"b","name":"n","path":"/p","tasks":[["s","t"]]})"),
         "invalid length 2, expected struct BotTask with 5 elements"},
        {error_of<BotSummary>(R"({"id":"b","name":"n","path":"/p","working":null})"),
         "invalid type: null, expected a boolean"},
        {error_of<ServerSummary>(R"({"id":"i","name":"n","address":"a","status":"s","unfinished":[1]})"),
         "invalid type: integer `1`, expected a string"},
        {error_of<LinkedOrg>("[]"), "invalid length 0, expected struct LinkedOrg with 3 elements"},
        {error_of<IssueLink>(R"(["i","t"])"), "invalid length 2, expected struct IssueLink with 3 elements"},
        {error_of<AssistantSummary>(R"({"id":"a","name":"n","access":"x","created":"c"})"),
         "missing field `lastUsed`"},
        {error_of<BotTask>(R"(["s","t","/p","b",true,1])"),
         "invalid length 6, expected 5 elements in sequence"},
    };
    // EXPECT_EQ doesn't stop the loop, so one run reports each message that is wrong.
    for (const auto& c : cases) EXPECT_EQ(c.message, c.error);
}

TEST(ReplyRows, OptionalFieldsThatMayBeLeftOff) {
    auto draft = read<DraftSummary>(
        R"({"id":"d","prompt":"p","projectPath":"/p","harness":"h","model":"m","useWorktree":false,"created":"c"})");
    EXPECT_EQ(draft.effort, std::nullopt);
    // `paused` has to be given even in this shortest form; `check` and the three fields after
    // `paused` don't.
    auto routine =
        read<RoutineSummary>(R"({"id":"r","bot":"b","name":"n","prompt":"p","schedule":"s","paused":true})");
    EXPECT_TRUE(routine.paused);
    EXPECT_EQ(routine.check, std::nullopt);
    EXPECT_EQ(routine.last_run, std::nullopt);
    // Keys may come in any order, and unknown ones are skipped with their nested values. The
    // unknown `extra` even appears twice, which would be an error for a known key.
    auto port = read<SharedPort>(R"({"url":"u","port":3000,"extra":{"a":[1,[2]]},"extra":null})");
    EXPECT_EQ(port, (SharedPort{.port = 3000, .url = "u", .session_id = ""}));
    // The order follows the table and not the input, and the empty `sessionId` is written although
    // it was never given.
    EXPECT_EQ(write_json(to_json(port)), R"({"port":3000,"url":"u","sessionId":""})");
    // Three elements are the least that a task accepts; `branch` and `working` keep their
    // defaults.
    auto task = read<BotTask>(R"(["s","t","/p"])");
    EXPECT_EQ(task, (BotTask{.session_id = "s", .title = "t", .project_path = "/p"}));
}

TEST(ReplyRows, JsonOutputOfTheListCommands) {
    // `hue` is given without a fraction on purpose: the output below must show `210.0`, since the
    // member is a double.
    auto bot = read<BotSummary>(R"({"id":"b","name":"Ada","path":"/bots/ada","hue":210,"working":true})");
    // `role` and `tasks` are empty and leave no trace, while `sessionId` and `shape` appear as
    // null. That is the difference between omitted and merely absent fields.
    EXPECT_EQ(write_json(to_json(std::vector{bot}), JsonStyle::pretty),
              "[\n"
              "  {\n"
              "    \"id\": \"b\",\n"
              "    \"name\": \"Ada\",\n"
              "    \"path\": \"/bots/ada\",\n"
              "    \"sessionId\": null,\n"
              "    \"shape\": null,\n"
              "    \"hue\": 210.0,\n"
              "    \"working\": true\n"
              "  }\n"
              "]");
    // With `role` and `tasks` filled, their keys must appear at their places in the table, `role`
    // before `working` and `tasks` after it, not at the end in the order they were set.
    bot.role = "helper";
    bot.tasks = {
        BotTask{.session_id = "s", .title = "t", .project_path = "/p", .branch = "b", .working = false}};
    EXPECT_EQ(write_json(to_json(bot)),
              R"({"id":"b","name":"Ada","path":"/bots/ada","sessionId":null,"shape":null,"hue":210.0,)"
              R"("role":"helper","working":true,"tasks":[{"sessionId":"s","title":"t","projectPath":"/p",)"
              R"("branch":"b","working":false}]})");

    ServerSummary machine{.id = "i", .name = "studio", .address = "a", .status = "up"};
    // `unfinished` is empty, so `"error":null` closes the object.
    EXPECT_EQ(write_json(to_json(machine)),
              R"({"id":"i","name":"studio","address":"a","status":"up","error":null})");
    machine.unfinished = {"Fix login"};
    EXPECT_EQ(
        write_json(to_json(machine)),
        R"({"id":"i","name":"studio","address":"a","status":"up","error":null,"unfinished":["Fix login"]})");

    // The title mixes the cases of string escaping: a tab with a short escape, the control byte 1
    // without one, a two-byte UTF-8 letter and a slash. The last two must pass through unchanged.
    SessionSummary session{.session_id = "s",
                           .title = "a\tb\x01 caf\xC3\xA9/x",
                           .cwd = "/w",
                           .project_path = "/p",
                           .status = "idle",
                           .modified = "m"};
    // An ordinary literal and not a raw one, because `\xC3\xA9` has to become the two bytes
    // themselves.
    EXPECT_EQ(
        write_json(to_json(session)),
        "{\"sessionId\":\"s\",\"title\":\"a\\tb\\u0001 caf\xC3\xA9/x\",\"cwd\":\"/w\",\"projectPath\":\"/p\","
        "\"branch\":null,\"worktreeName\":null,\"status\":\"idle\",\"modified\":\"m\","
        "\"parentSessionId\":null,\"hidden\":false}");
    session.machine = "studio";
    session.held = true;
    // Cuts the text at `"hidden"`, so only the tail that changed is compared; the part before it
    // was checked above.
    EXPECT_EQ(write_json(to_json(session)).substr(write_json(to_json(session)).find("\"hidden\"")),
              R"("hidden":false,"machine":"studio","held":true})");
}

TEST(ReplyRows, PrintJsonWritesThePrettyFormAndOneLineFeed) {
    ::testing::internal::CaptureStdout();
    // An empty list must print as `[]` on one line, even in the pretty form.
    print_json(to_json(std::vector<SessionSummary>{}));
    // Objects parsed from text print with their keys sorted, `a` before `b` and `c` before `d`,
    // whereas records keep their table order. `2.0` must not shrink to `2`.
    print_json(parse_json(R"({"b":1,"a":{"d":[],"c":2.0}})"));
    // Ends the capture and returns the output of both calls, so it also shows that each call ends
    // with a single line feed.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[]\n"
              "{\n"
              "  \"a\": {\n"
              "    \"c\": 2.0,\n"
              "    \"d\": []\n"
              "  },\n"
              "  \"b\": 1\n"
              "}\n");
}

TEST(ReplyRows, DebugText) {
    // Strings are quoted, and members carry the names from the struct.
    EXPECT_EQ(debug_text(LinkedOrg{.name = "Acme", .slug = "acme", .site = "https://acme.test"}),
              R"(LinkedOrg { name: "Acme", slug: "acme", site: "https://acme.test" })");
    // The debug text uses `session_id`, the second name in the table, where JSON has `sessionId`.
    EXPECT_EQ(debug_text(SharedPort{.port = 3000, .url = "u", .session_id = "s"}),
              R"(SharedPort { port: 3000, url: "u", session_id: "s" })");
    // Optionals show as `Some(...)` or `None`, and a nested task is written out in the same style.
    // `role` is listed even when it is none, so leaving keys out applies to JSON alone.
    EXPECT_EQ(
        debug_text(BotSummary{.id = "b",
                              .name = "n",
                              .path = "/p",
                              .hue = 1.5e-7,
                              .tasks = {BotTask{.session_id = "s", .title = "t", .project_path = "/p"}}}),
        R"(BotSummary { id: "b", name: "n", path: "/p", session_id: None, shape: None, hue: Some(1.5e-7), )"
        R"(role: None, working: false, tasks: [BotTask { session_id: "s", title: "t", project_path: "/p", )"
        R"(branch: None, working: false }] })");
}

}  // namespace
}  // namespace cli
