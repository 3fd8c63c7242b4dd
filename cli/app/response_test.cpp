/*
 * Holds read_response to exact results: reply lines paired with the value or the full error text
 * they must give, followed by the JSON and debug forms of a Response. The session, bot and org
 * constants come in pairs, a JSON text and the struct it must read into, so a table row can splice
 * in the one and expect the other. The loops over the tables print the input on a mismatch, which
 * tells the rows apart. Error texts are compared whole, column included, so new wording or an
 * error raised at another place fails here.
 */
#include "cli/app/response.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cli/support/json_reader.h"
#include "cli/support/json_writer.h"

namespace cli {
namespace {

using namespace response;

// Leaves out parentSessionId, hidden and machine on purpose of the default case: reading must
// accept the shorter object and keep the defaults for them.
constexpr std::string_view session_json =
    R"({"sessionId":"s1","title":"Fix","cwd":"/w","projectPath":"/p","branch":"b","worktreeName":null,)"
    R"("status":"running","modified":"2026-01-02T03:04:05Z"})";
// What session_json must read into. The null worktreeName becomes nullopt, and the members not
// named here keep their defaults.
const SessionSummary session{.session_id = "s1",
                             .title = "Fix",
                             .cwd = "/w",
                             .project_path = "/p",
                             .branch = "b",
                             .worktree_name = std::nullopt,
                             .status = "running",
                             .modified = "2026-01-02T03:04:05Z"};
// hue is written as the integer 210 and must read as the floating point 210.0 below. The opposite
// is refused: a u64 member does not take 12.0.
constexpr std::string_view bot_json = R"({"id":"b1","name":"Ada","path":"/bots/ada","hue":210})";
const BotSummary bot{.id = "b1", .name = "Ada", .path = "/bots/ada", .hue = 210.0};
// Also serves as expected output for Unlinked, so its keys must stand in the order in which
// LinkedOrg is written.
constexpr std::string_view org_json = R"({"name":"Acme","slug":"acme","site":"acme.test"})";
const LinkedOrg org{.name = "Acme", .slug = "acme", .site = "acme.test"};

// Turns the outcome into text, so that a reply which wrongly reads shows up as an ordinary
// mismatch. Exceptions other than JsonError are not caught here and fail the test.
std::string error_of(std::string_view text) {
    try {
        read_response(text);
    } catch (const JsonError& error) {
        return error.what();
    }
    // Reached only if nothing was thrown; it matches none of the expected messages.
    return "(no error)";
}

// Where the reader stood after the whole of `text`: errors found once the object was read are placed there.
std::string at_end(std::string_view text) {
    // The column equals the number of bytes read on the line: {"status":"sent"} has 17 bytes, so
    // its error stands at column 17. This holds only for a text on one line with nothing after the
    // closing bracket.
    return fmt::format(" at line 1 column {}", text.size());
}

TEST(Response, ReadsEveryKind) {
    // One row for each kind, in the order of ResponseKinds. In the fmt::format rows doubled braces
    // give single ones and {} takes the spliced JSON. The browser row sends b before a and expects
    // a before b, so key order must not matter for equality. The merge_card row uses the largest
    // 64-bit value, which would lose digits if it passed through a double.
    const std::pair<std::string, Response> cases[] = {
        {fmt::format(R"({{"status":"created","session":{},"base_ref":"main","warning":"careful"}})",
                     session_json),
         Created{.session = session, .base_ref = "main", .warning = "careful"}},
        {fmt::format(R"({{"status":"listed","sessions":[{}]}})", session_json),
         Listed{.sessions = {session}}},
        {R"({"status":"draft","draft":{"id":"d","prompt":"p","projectPath":"/p","harness":"codex","model":"m",)"
         R"("useWorktree":true,"created":"c"}})",
         Draft{.draft = {.id = "d",
                         .prompt = "p",
                         .project_path = "/p",
                         .harness = "codex",
                         .model = "m",
                         .effort = std::nullopt,
                         .use_worktree = true,
                         .created = "c"}}},
        {R"({"status":"drafts","drafts":[]})", Drafts{}},
        {R"({"status":"linked","issues":[{"identifier":"E-1","title":"T","url":"u"}]})",
         Linked{.issues = {{.identifier = "E-1", .title = "T", .url = "u"}}}},
        {R"({"status":"sent","queued":true})", Sent{.queued = true}},
        {R"({"status":"browser","output":"ok","data":{"b":1,"a":[true,null]}})",
         Browser{.output = "ok", .data = Json::Object{{"a", Json::Array{true, nullptr}}, {"b", 1}}}},
        {R"({"status":"video","path":"/v.mp4"})", Video{.path = "/v.mp4"}},
        {R"({"status":"merge_card","number":18446744073709551615,"url":"u","title":"t"})",
         MergeCard{.number = 18446744073709551615u, .url = "u", .title = "t"}},
        {R"({"status":"reacted","emoji":"ok"})", Reacted{.emoji = "ok"}},
        {R"({"status":"issue_card","issues":["#1 posted","#2 posted"]})",
         IssueCard{.issues = {"#1 posted", "#2 posted"}}},
        {fmt::format(R"({{"status":"model","session":{},"model":"opus","effort":"high","changed":true}})",
                     session_json),
         Model{.session = session, .model = "opus", .effort = "high", .changed = true}},
        {R"({"status":"shared","shares":[{"port":3000,"url":"https://x","sessionId":"s1"}]})",
         Shared{.shares = {{.port = 3000, .url = "https://x", .session_id = "s1"}}}},
        {fmt::format(R"({{"status":"session","session":{}}})", session_json), Session{.session = session}},
        {R"({"status":"server","server":{"id":"i","name":"n","address":"a","status":"up"}})",
         Server{.server = {.id = "i", .name = "n", .address = "a", .status = "up"}}},
        {R"({"status":"servers","servers":[]})", Servers{}},
        {R"({"status":"remote_access","on":true})", RemoteAccess{.on = true}},
        {R"({"status":"machines_shared","on":false,"machines":["studio"]})",
         MachinesShared{.on = false, .machines = {"studio"}}},
        {R"({"status":"assistant_pairing","url":"u","code":"C","expires_in_secs":600,"read_only":true})",
         AssistantPairing{.url = "u", .code = "C", .expires_in_secs = 600, .read_only = true}},
        {R"({"status":"assistants","assistants":[{"id":"a","name":"n","access":"full","created":"c",)"
         R"("lastUsed":"2026-01-02T00:00:00Z"}]})",
         Assistants{.assistants = {{.id = "a",
                                    .name = "n",
                                    .access = "full",
                                    .created = "c",
                                    .last_used = "2026-01-02T00:00:00Z"}}}},
        {R"({"status":"link_pending","url":"u","short_url":"s","code":"C","expires_in_secs":300})",
         LinkPending{.url = "u", .short_url = "s", .code = "C", .expires_in_secs = 300}},
        {fmt::format(R"({{"status":"link_status","linked":{},"pending":false,"error":"e"}})", org_json),
         LinkStatus{.linked = org, .pending = false, .error = "e"}},
        {fmt::format(R"({{"status":"unlinked","org":{}}})", org_json),
         Unlinked{.org = org, .warning = std::nullopt}},
        {fmt::format(R"({{"status":"bot","bot":{}}})", bot_json), Bot{.bot = bot}},
        {fmt::format(R"({{"status":"bots","bots":[{}]}})", bot_json), Bots{.bots = {bot}}},
        {fmt::format(R"({{"status":"bot_sent","bot":{},"queued":true}})", bot_json),
         BotSent{.bot = bot, .queued = true}},
        {R"({"status":"routine","routine":{"id":"r","bot":"b","name":"n","prompt":"p","schedule":"daily",)"
         R"("paused":false}})",
         Routine{.routine = {.id = "r", .bot = "b", .name = "n", .prompt = "p", .schedule = "daily"}}},
        {R"({"status":"routines","routines":[]})", Routines{}},
        {R"({"status":"error","message":"no such session: s9"})",
         response::Error{.message = "no such session: s9"}},
    };
    // Fails when a kind joins the variant without a row here. Only the counts are compared, so two
    // rows for one kind could hide a kind that has none.
    ASSERT_EQ(std::size(cases), std::variant_size_v<ResponseKinds>);
    for (const auto& [text, expected] : cases) {
        auto response = read_response(text);
        // Equality covers the kind as well as the members, so Drafts{} and Servers{}, both just an
        // empty list, would not pass for each other.
        EXPECT_EQ(response, expected) << text;
        // Written back and read again, every kind comes out the same.
        EXPECT_EQ(read_response(write_json(response_to_json(response))), expected) << text;
    }
}

// Object members may come before the status because they are kept until it is known. The array
// rows must instead begin with the status and spell out empty optionals as null.
TEST(Response, FindsTheStatusAnywhereAndIgnoresMembersItDoesNotKnow) {
    // In the second row session is unknown to Sent and is ignored, although its value would not
    // fit a SessionSummary. The key zzz appears twice without an error, because repeats are
    // refused only for the status and for members the kind has.
    const std::pair<std::string, Response> cases[] = {
        {R"({"queued":true,"status":"sent"})", Sent{.queued = true}},
        {R"({"session":{"x":[1,{"y":[]}]},"zzz":1,"queued":false,"zzz":"again","status":"sent"})", Sent{}},
        {"\t {\"status\" : \"sent\" ,\r\n \"queued\" : true } \r\n ", Sent{.queued = true}},
        {fmt::format(R"({{"status":"created","session":{}}})", session_json), Created{.session = session}},
        {fmt::format(R"({{"status":"created","session":{},"base_ref":null,"warning":null}})", session_json),
         Created{.session = session}},
        {R"({"status":"link_status","pending":true})", LinkStatus{.pending = true}},
        {R"({"status":"browser","output":"","data":null})", Browser{}},
        {R"(["sent",true])", Sent{.queued = true}},
        {fmt::format(R"(["created",{},null,"w"])", session_json),
         Created{.session = session, .warning = "w"}},
        {R"(["link_status",null,false,null])", LinkStatus{}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(read_response(text), expected) << text;
    }
    // Escapes in keys and statuses are undone before they are compared.
    EXPECT_EQ(read_response(R"({"st\u0061tus":"s\u0065nt","queued":true})"), Response(Sent{.queued = true}));
}

TEST(Response, RefusesWithTheReadersMessage) {
    // Must follow the order of ResponseKinds, since the message joins a table built from it;
    // adding or moving a kind changes this text.
    const std::string statuses =
        "`created`, `listed`, `draft`, `drafts`, `linked`, `sent`, `browser`, `video`, `merge_card`, `reacted`, `issue_card`, `model`, `shared`, `session`, `server`, `servers`, `remote_access`, `machines_shared`, `assistant_pairing`, `assistants`, `link_pending`, `link_status`, `unlinked`, `bot`, `bots`, `bot_sent`, `routine`, `routines`, `error`";
    // message is the complete expected text, with the place at its end.
    struct Case {
        std::string text;
        std::string message;
    };
    // For errors found once the object or array has been read: they stand at the end of the text,
    // whichever member is at fault. The other rows spell out their column, as for the unknown
    // "Sent", reported at column 16, its closing quote. text is copied into the Case, not moved,
    // because at_end still needs it.
    auto late = [](std::string text, std::string message) { return Case{text, message + at_end(text)}; };
    // A second status is caught while the members are being taken in, at column 26, the colon
    // after the repeated key; a second queued is noticed only when the kind is decoded, hence at
    // the end. Keys are case-sensitive, so "Status" is an unknown key and the status counts as
    // missing. Array lengths leave out the status: ["sent",true,1] has length 2.
    const Case cases[] = {
        late(R"({"status":"sent"})", "missing field `queued`"),
        late(R"({"Status":"sent","queued":true})", "missing field `status`"),
        {R"({"status":"Sent","queued":true})",
         "unknown variant `Sent`, expected one of " + statuses + " at line 1 column 16"},
        {R"({"status":"sent","status":"sent","queued":true})",
         "duplicate field `status` at line 1 column 26"},
        {R"({"status":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 11"},
        {R"({"status":null})", "invalid type: null, expected variant identifier at line 1 column 14"},
        late(R"({"status":"sent","queued":true,"queued":false})", "duplicate field `queued`"),
        late(R"({"status":"sent","queued":null})", "invalid type: null, expected a boolean"),
        late(R"({"status":"sent","queued":1})", "invalid type: integer `1`, expected a boolean"),
        late(R"({"status":"sent","queued":"true"})", "invalid type: string \"true\", expected a boolean"),
        late(R"({"status":"merge_card","number":-1,"url":"u","title":"t"})",
             "invalid value: integer `-1`, expected u64"),
        late(R"({"status":"merge_card","number":12.0,"url":"u","title":"t"})",
             "invalid type: floating point `12.0`, expected u64"),
        late(R"({"status":"merge_card","number":"12","url":"u","title":"t"})",
             "invalid type: string \"12\", expected u64"),
        late(R"({"status":"browser","output":""})", "missing field `data`"),
        late(R"({"status":"listed","sessions":null})", "invalid type: null, expected a sequence"),
        late(R"({"status":"issue_card","issues":[{"n":1}]})", "invalid type: map, expected a string"),
        late(R"({"status":"created"})", "missing field `session`"),
        late(R"({"status":"unlinked","warning":"w"})", "missing field `org`"),
        late(R"({"status":"link_status","linked":null})", "missing field `pending`"),
        late(R"({"status":"error"})", "missing field `message`"),
        late(R"({"status":"error","message":null})", "invalid type: null, expected a string"),
        late(R"({"status":"session","session":{"sessionId":"s"}})", "missing field `title`"),
        late(R"(["sent"])", "invalid length 0, expected struct variant Response::Sent with 1 element"),
        late(R"(["sent",true,1])", "invalid length 2, expected 1 element in sequence"),
        late(R"(["error"])", "invalid length 0, expected struct variant Response::Error with 1 element"),
        late(R"(["created",{"x":1}])", "missing field `sessionId`"),
        late(fmt::format(R"(["created",{}])", session_json),
             "invalid length 1, expected struct variant Response::Created with 3 elements"),
        late(R"(["link_status",null,false])",
             "invalid length 2, expected struct variant Response::LinkStatus with 3 elements"),
        {"[]", "missing field `status` at line 1 column 2"},
        {R"("sent")",
         "invalid type: string \"sent\", expected internally tagged enum Response at line 1 column 6"},
        {"42", "invalid type: integer `42`, expected internally tagged enum Response at line 1 column 2"},
        {"true", "invalid type: boolean `true`, expected internally tagged enum Response at line 1 column 4"},
        {"null", "invalid type: null, expected internally tagged enum Response at line 1 column 4"},
        {R"({"status":"sent","queued":true} x)", "trailing characters at line 1 column 33"},
        {R"({"status":"sent","queued":true}})", "trailing characters at line 1 column 32"},
        {R"({"status":"sent","queued":tru})", "expected ident at line 1 column 30"},
        {"{\"status\":\"sent\",\"queued\":true", "EOF while parsing an object at line 1 column 30"},
        {"hello", "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

TEST(Response, RefusesReplies128LevelsDeep) {
    // Nests depth empty arrays inside data, which takes any JSON, so nothing but the depth can
    // cause a refusal.
    auto reply = [](std::size_t depth) {
        return R"({"status":"browser","output":"","data":)" + std::string(depth, '[') +
               std::string(depth, ']') + "}";
    };
    // The outer object and 126 arrays make 127 levels, the deepest that still reads. Index 6 is
    // the place of Browser in ResponseKinds, counted from 0.
    EXPECT_EQ(read_response(reply(126)).index(), 6u);
    // One more array makes 128 levels. The 39 bytes before the first bracket plus 127 opening
    // brackets give column 166, so reading stops at the bracket that goes too deep and never
    // reaches the closing ones.
    EXPECT_EQ(error_of(reply(127)), "recursion limit exceeded at line 1 column 166");
}

TEST(Response, JsonFormHasTheStatusFirstAndLeavesOutOnlyCreatedsWarning) {
    // Longer than session_json: parentSessionId and hidden are written even with their default
    // values, while an empty machine is left out. A reply that is read and written back therefore
    // need not match its input byte for byte.
    const std::string written_session =
        R"({"sessionId":"s1","title":"Fix","cwd":"/w","projectPath":"/p","branch":"b","worktreeName":null,)"
        R"("status":"running","modified":"2026-01-02T03:04:05Z","parentSessionId":null,"hidden":false})";
    // The empty base_ref appears as null, but warning has no key at all because its field is
    // marked Written::omitted_when_empty.
    EXPECT_EQ(write_json(response_to_json(Created{.session = session})),
              fmt::format(R"({{"status":"created","session":{},"base_ref":null}})", written_session));
    // Members follow the status in the order of fields(), and both empty optionals are written as
    // null.
    EXPECT_EQ(write_json(response_to_json(LinkStatus{})),
              R"({"status":"link_status","linked":null,"pending":false,"error":null})");
    // The same member name and type as in Created, yet written as null: the difference lies in the
    // field's Written argument alone.
    EXPECT_EQ(write_json(response_to_json(Unlinked{.org = org})),
              fmt::format(R"({{"status":"unlinked","org":{},"warning":null}})", org_json));
    // Numbers in data keep their form, so 1 gets no fraction and 2.5 keeps its own.
    EXPECT_EQ(write_json(response_to_json(Browser{.output = "o", .data = Json::Array{1, 2.5}})),
              R"({"status":"browser","output":"o","data":[1,2.5]})");
    // The temporary Response is gone before the comparison could matter to it: the returned view
    // points at the type's static text, not into the object.
    EXPECT_EQ(response_status(Response(RemoteAccess{})), "remote_access");
}

TEST(Response, DebugText) {
    // Passing a kind where a Response is expected works through the inherited constructors.
    EXPECT_EQ(fmt_response(RemoteAccess{.on = true}), "RemoteAccess { on: true }");
    EXPECT_EQ(fmt_response(LinkStatus{}), "LinkStatus { linked: None, pending: false, error: None }");
    // A filled optional is wrapped in Some(...), and quotes and line breaks inside a text are
    // escaped, which keeps the output on one line.
    EXPECT_EQ(fmt_response(LinkStatus{.linked = org, .pending = true, .error = "a \"b\"\n"}),
              R"(LinkStatus { linked: Some(LinkedOrg { name: "Acme", slug: "acme", site: "acme.test" }), )"
              R"(pending: true, error: Some("a \"b\"\n") })");
    // Names here are the C++ members, session_id and not the JSON key sessionId. Nothing is left
    // out either: warning, machine and held are shown although the JSON form drops them when empty
    // or false.
    EXPECT_EQ(fmt_response(Created{.session = session, .base_ref = "main"}),
              R"(Created { session: SessionSummary { session_id: "s1", title: "Fix", cwd: "/w", )"
              R"(project_path: "/p", branch: Some("b"), worktree_name: None, status: "running", )"
              R"(modified: "2026-01-02T03:04:05Z", parent_session_id: None, hidden: false, machine: None, )"
              R"(held: false }, base_ref: Some("main"), warning: None })");
    EXPECT_EQ(
        fmt_response(AssistantPairing{.url = "u", .code = "C", .expires_in_secs = 600, .read_only = false}),
        R"(AssistantPairing { url: "u", code: "C", expires_in_secs: 600, read_only: false })");
    // The keys of data come out sorted, a before b, although the reply has b first. 2.0 keeps its
    // fraction, so it stays distinct from the integer 1.
    EXPECT_EQ(
        fmt_response(read_response(R"({"status":"browser","output":"","data":{"b":[1,"x"],"a":2.0}})")),
        R"(Browser { output: "", data: Object {"a": Number(2.0), "b": Array [Number(1), String("x")]} })");
    // Members that the bot constant does not name are printed with their defaults, so a member
    // added to BotSummary changes this text too.
    EXPECT_EQ(fmt_response(Bots{.bots = {bot}}),
              R"(Bots { bots: [BotSummary { id: "b1", name: "Ada", path: "/bots/ada", session_id: None, )"
              R"(shape: None, hue: Some(210.0), role: None, working: false, tasks: [] }] })");
    // An empty list prints as [], unlike an empty optional, which prints as None.
    EXPECT_EQ(fmt_response(IssueCard{}), "IssueCard { issues: [] }");
}

}  // namespace
}  // namespace cli
