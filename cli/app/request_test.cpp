/*
 * Checks the exact JSON text written for requests: member names and order, the form of absent
 * members, and the version in "v". Expectations are whole strings, so a reordered member or a
 * stray space fails just like a wrong value. Full requests go through request_line, which ends its
 * output with a line feed; browser and share actions are also written alone through a JsonWriter.
 * Two tests compare what they cover with the size of the matching variant, so a newly added
 * alternative fails them until it gets a row here.
 */
#include "cli/app/request.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace cli {
namespace {

using namespace request;

// Pairs a request with the text it must produce. The text is a view that owns nothing, so it must
// point at storage that outlives the case; the tables here use string literals, which last for the
// whole program.
struct Case {
    Request request;
    std::string_view line;  // without its line feed
};

// One case for every kind, in kind order; each shows its version, its members' order and how an absent
// member is written.
const std::vector<Case>& every_kind() {
    // Built once, on the first call, and then handed out by reference. A row's position must equal
    // the index of its kind in RequestKinds, so a new kind's row goes at that kind's place in the
    // variant, not simply at the end. Doubled braces, as in ListSessions{{...}}, fill a nested
    // aggregate that holds the members. Absent members are mostly written as null, but some
    // vanish: SendToBot shows no "ask" and IssueCard no "title". A whole-number hue keeps its
    // fraction, so 210.0 is written as 210.0 and not 210. The on_machine row carries "v" only on
    // the outer object.
    static const std::vector<Case> cases = {
        {CreateSession{.prompt = "fix it"},
         R"({"v":6,"cmd":"create_session","prompt":"fix it","projectPath":null,"model":null,"effort":null,)"
         R"("harness":null,"parentSessionId":null,"base":null,"title":null,"issues":[],"fast":null,)"
         R"("hidden":false,"noWorktree":false})"},
        {ListSessions{{.all = true, .project_path = "/p", .parent_session_id = std::nullopt}},
         R"({"v":6,"cmd":"list_sessions","all":true,"projectPath":"/p","parentSessionId":null})"},
        {SendMessage{.session_id = "s1", .prompt = "hi", .from_session_id = "s0"},
         R"({"v":6,"cmd":"send_message","sessionId":"s1","prompt":"hi","fromSessionId":"s0"})"},
        {LinkIssues{
             .session_id = "s1",
             .issues = {{.identifier = "ENG-1", .title = "Crash", .url = std::nullopt}, {.identifier = "#2"}},
             .unlink = true},
         R"({"v":6,"cmd":"link_issues","sessionId":"s1","issues":[{"identifier":"ENG-1","title":"Crash",)"
         R"("url":null},{"identifier":"#2","title":null,"url":null}],"unlink":true})"},
        {Browser{.session_id = "s1", .action = browser::Back{}},
         R"({"v":6,"cmd":"browser","sessionId":"s1","action":{"action":"back"}})"},
        {AddVideo{{.session_id = "s1", .path = "/tmp/a.mp4", .name = "Demo"}},
         R"({"v":13,"cmd":"add_video","sessionId":"s1","path":"/tmp/a.mp4","name":"Demo"})"},
        {CreateDraft{.prompt = "later", .fast = false},
         R"({"v":7,"cmd":"create_draft","prompt":"later","projectPath":null,"model":null,"effort":null,)"
         R"("harness":null,"parentSessionId":null,"fast":false,"base":null})"},
        {ListDrafts{{}},
         R"({"v":7,"cmd":"list_drafts","all":false,"projectPath":null,"parentSessionId":null})"},
        {RemoveDraft{.id = "d1"}, R"({"v":7,"cmd":"remove_draft","id":"d1"})"},
        {StartDraft{.id = "d1", .parent_session_id = "s0"},
         R"({"v":7,"cmd":"start_draft","id":"d1","parentSessionId":"s0"})"},
        {Share{.session_id = "s1", .action = share::Stop{.port = 3000}},
         R"({"v":8,"cmd":"share","sessionId":"s1","action":{"verb":"stop","port":3000}})"},
        {AddServer{.name = "studio", .address = "10.0.0.2:7777", .token = std::nullopt},
         R"({"v":9,"cmd":"add_server","name":"studio","address":"10.0.0.2:7777","token":null})"},
        {ListServers{}, R"({"v":9,"cmd":"list_servers"})"},
        {RemoveServer{.name = "studio"}, R"({"v":9,"cmd":"remove_server","name":"studio"})"},
        {RenameServer{.name = "a", .new_name = "b"},
         R"({"v":9,"cmd":"rename_server","name":"a","newName":"b"})"},
        {SetServerOn{.name = "a", .on = true}, R"({"v":9,"cmd":"set_server_on","name":"a","on":true})"},
        {RenameSession{.session_id = "s1", .title = "New"},
         R"({"v":10,"cmd":"rename_session","sessionId":"s1","title":"New"})"},
        {StopSession{{.session_id = "a1"}}, R"({"v":10,"cmd":"stop_session","sessionId":"a1"})"},
        {SettleSession{.session_id = "s1", .settled = true, .delete_worktree = false},
         R"({"v":10,"cmd":"settle_session","sessionId":"s1","settled":true,"deleteWorktree":false})"},
        {SetAside{.session_id = "s1", .aside = true},
         R"({"v":10,"cmd":"set_aside","sessionId":"s1","aside":true})"},
        {ListShares{{.all = false, .project_path = std::nullopt, .parent_session_id = "p"}},
         R"({"v":10,"cmd":"list_shares","all":false,"projectPath":null,"parentSessionId":"p"})"},
        {SetRemoteAccess{.on = false}, R"({"v":11,"cmd":"set_remote_access","on":false})"},
        {on_machine("studio", ListBots{}),
         R"({"v":12,"cmd":"on_machine","machine":"studio","request":{"cmd":"list_bots"}})"},
        {ShareMachines{.on = true}, R"({"v":14,"cmd":"share_machines","on":true})"},
        {PairAssistant{.read_only = true}, R"({"v":15,"cmd":"pair_assistant","readOnly":true})"},
        {ListAssistants{}, R"({"v":15,"cmd":"list_assistants"})"},
        {RevokeAssistant{.id = "as1"}, R"({"v":15,"cmd":"revoke_assistant","id":"as1"})"},
        {Login{}, R"({"v":16,"cmd":"login"})"},
        {LinkStatus{}, R"({"v":16,"cmd":"link_status"})"},
        {Logout{}, R"({"v":16,"cmd":"logout"})"},
        {CreateBot{.name = "Ada", .shape = std::nullopt, .hue = 210.0},
         R"({"v":17,"cmd":"create_bot","name":"Ada","shape":null,"hue":210.0})"},
        {ListBots{}, R"({"v":17,"cmd":"list_bots"})"},
        {RenameBot{.bot = "b1", .name = "Eve"}, R"({"v":17,"cmd":"rename_bot","bot":"b1","name":"Eve"})"},
        {RemoveBot{.bot = "b1"}, R"({"v":17,"cmd":"remove_bot","bot":"b1"})"},
        {SendToBot{.bot = "b1", .prompt = "hello"},
         R"({"v":17,"cmd":"send_to_bot","bot":"b1","prompt":"hello","fromSessionId":null})"},
        {MergeCard{.session_id = "s1", .task_session_id = "t1"},
         R"({"v":18,"cmd":"merge_card","sessionId":"s1","taskSessionId":"t1"})"},
        {SetNeed{.session_id = "s1", .need = "review"},
         R"({"v":19,"cmd":"set_need","sessionId":"s1","need":"review"})"},
        {React{.session_id = "s1", .emoji = "\xF0\x9F\x91\x8D"},
         "{\"v\":20,\"cmd\":\"react\",\"sessionId\":\"s1\",\"emoji\":\"\xF0\x9F\x91\x8D\"}"},
        {AddImage{{.session_id = "s1", .path = "/tmp/a.png"}},
         R"({"v":21,"cmd":"add_image","sessionId":"s1","path":"/tmp/a.png"})"},
        {SetModel{.session_id = "s1", .model = "opus", .effort = std::nullopt},
         R"({"v":22,"cmd":"set_model","sessionId":"s1","model":"opus","effort":null})"},
        {AddRoutine{.bot = "b1", .name = "daily", .prompt = "report", .every = "1d", .at = "09:00"},
         R"({"v":23,"cmd":"add_routine","bot":"b1","fromSessionId":null,"name":"daily","prompt":"report",)"
         R"("every":"1d","at":"09:00","days":null,"check":null})"},
        {ListRoutines{.bot = std::nullopt, .from_session_id = "s1"},
         R"({"v":23,"cmd":"list_routines","bot":null,"fromSessionId":"s1"})"},
        {SetRoutinePaused{.routine = "r1", .paused = true},
         R"({"v":23,"cmd":"set_routine_paused","routine":"r1","paused":true,"fromSessionId":null})"},
        {RemoveRoutine{{.routine = "r1", .from_session_id = "s1"}},
         R"({"v":23,"cmd":"remove_routine","routine":"r1","fromSessionId":"s1"})"},
        {RunRoutine{{.routine = "r1"}},
         R"({"v":23,"cmd":"run_routine","routine":"r1","fromSessionId":null})"},
        {DetachSession{{.session_id = "s1"}}, R"({"v":25,"cmd":"detach_session","sessionId":"s1"})"},
        {AttachSession{.session_id = "s1", .bot = "b1"},
         R"({"v":26,"cmd":"attach_session","sessionId":"s1","bot":"b1"})"},
        {IssueCard{.session_id = "s1", .repo = "o/r", .numbers = {12, 15}},
         R"({"v":27,"cmd":"issue_card","sessionId":"s1","repo":"o/r","numbers":[12,15]})"},
    };
    return cases;
}

TEST(Request, EveryKindIsWrittenAsOneCompactLine) {
    const auto& cases = every_kind();
    // Together with the index check in the loop, this proves that each kind has exactly one row:
    // the counts match and every row sits at its own index. ASSERT ends the test here on a
    // mismatch, because one missing row would shift those after it and bury the cause under index
    // failures.
    ASSERT_EQ(cases.size(), std::variant_size_v<RequestKinds>);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // EXPECT lets the loop go on, so one run reports each row that is out of place or wrongly
        // written.
        EXPECT_EQ(cases[i].request.index(), i) << "cases must follow the kinds' order";
        // The line feed is added here because the table leaves it out. The view is first copied
        // into a std::string so that the two can be joined with +.
        EXPECT_EQ(request_line(cases[i].request), std::string(cases[i].line) + "\n");
    }
}

TEST(Request, OptionalMembersThatAreLeftOutOrRaiseTheVersion) {
    // Covers what the one-row-per-kind table can't show. Setting base lifts create_session from
    // version 6 to 10, even without base_as_branch, and "baseAsBranch" appears only when set. A
    // draft with both goes from 7 to 10, and ask lifts send_to_bot from 17 to 24. A missing video
    // name drops the member instead of writing null, while a card's title adds a member and leaves
    // the version at 27. NaN and infinity have no JSON form, so such a hue is written as null, the
    // same as an unset one; 33.25 keeps its digits.
    const Case cases[] = {
        {CreateSession{
             .prompt = "p", .base = "main", .base_as_branch = true, .issues = {"ENG-1"}, .fast = true},
         R"({"v":10,"cmd":"create_session","prompt":"p","projectPath":null,"model":null,"effort":null,)"
         R"("harness":null,"parentSessionId":null,"base":"main","baseAsBranch":true,"title":null,)"
         R"("issues":["ENG-1"],"fast":true,"hidden":false,"noWorktree":false})"},
        {CreateSession{.prompt = "p", .base = "main"},
         R"({"v":10,"cmd":"create_session","prompt":"p","projectPath":null,"model":null,"effort":null,)"
         R"("harness":null,"parentSessionId":null,"base":"main","title":null,"issues":[],"fast":null,)"
         R"("hidden":false,"noWorktree":false})"},
        {CreateDraft{.prompt = "p", .base = "dev", .base_as_branch = true},
         R"({"v":10,"cmd":"create_draft","prompt":"p","projectPath":null,"model":null,"effort":null,)"
         R"("harness":null,"parentSessionId":null,"fast":null,"base":"dev","baseAsBranch":true})"},
        {SendToBot{.bot = "b", .prompt = "q", .from_session_id = "s", .ask = true},
         R"({"v":24,"cmd":"send_to_bot","bot":"b","prompt":"q","fromSessionId":"s","ask":true})"},
        {AddVideo{{.session_id = "s", .path = "/v.mp4"}},
         R"({"v":13,"cmd":"add_video","sessionId":"s","path":"/v.mp4"})"},
        {IssueCard{.session_id = "s", .repo = "o/r", .numbers = {}, .title = "T"},
         R"({"v":27,"cmd":"issue_card","sessionId":"s","repo":"o/r","numbers":[],"title":"T"})"},
        {CreateBot{.name = "n"}, R"({"v":17,"cmd":"create_bot","name":"n","shape":null,"hue":null})"},
        {CreateBot{.name = "n", .hue = 33.25},
         R"({"v":17,"cmd":"create_bot","name":"n","shape":null,"hue":33.25})"},
        {CreateBot{.name = "n", .hue = std::numeric_limits<double>::quiet_NaN()},
         R"({"v":17,"cmd":"create_bot","name":"n","shape":null,"hue":null})"},
        {CreateBot{.name = "n", .hue = std::numeric_limits<double>::infinity()},
         R"({"v":17,"cmd":"create_bot","name":"n","shape":null,"hue":null})"},
    };
    for (const auto& c : cases) EXPECT_EQ(request_line(c.request), std::string(c.line) + "\n");
}

TEST(Request, TextIsEscapedOnlyWhereJsonRequires) {
    // The space after \x01 is needed: a hex escape takes every hex digit that follows, so "\x01e"
    // would be the single character 0x1E. The two bytes \xC3\xA9 are one UTF-8 letter.
    Request request = SendMessage{.session_id = "s", .prompt = "a\nb\tc\"d\x01 e\\f/g\x7f\xC3\xA9\r\b\f"};
    EXPECT_EQ(request_line(request),
              "{\"v\":6,\"cmd\":\"send_message\",\"sessionId\":\"s\",\"prompt\":\"a\\nb\\tc\\\"d\\u0001 "
              "e\\\\f/g\x7f"
              "\xC3\xA9\\r\\b\\f\",\"fromSessionId\":null}\n");
}

TEST(Request, EveryBrowserStepAndLocator) {
    using namespace browser;
    // Declared as the Locator variant so that the same value can serve both the DblClick row and
    // the box row of Get.
    const Locator role = locator::Role{.role = "button", .name = "Save", .exact = true};
    // Row order is free here, since coverage is counted by variant index. Get has two rows because
    // its members depend on what is asked: attr writes the attribute under "name", whereas box
    // leaves it out even though one is set. Negative numbers are kept, as in tab id -2 and nth
    // index -1. A scroll amount of 500 is written as 500.0, but a wait of 1500 ms stays an
    // integer. The target, test_id and nth locators have no "exact" member; the others write it
    // even when false.
    const std::pair<BrowserAction, std::string_view> steps[] = {
        {Open{.url = "https://x.test/"}, R"({"action":"open","url":"https://x.test/"})"},
        {Back{}, R"({"action":"back"})"},
        {Forward{}, R"({"action":"forward"})"},
        {Reload{}, R"({"action":"reload"})"},
        {Close{}, R"({"action":"close"})"},
        {Tabs{}, R"({"action":"tabs"})"},
        {TabNew{}, R"({"action":"tab_new","url":null})"},
        {TabSwitch{.id = -2}, R"({"action":"tab_switch","id":-2})"},
        {TabClose{.id = 3}, R"({"action":"tab_close","id":3})"},
        {Snapshot{.interactive = true, .compact = false, .selector = "#main"},
         R"({"action":"snapshot","interactive":true,"compact":false,"selector":"#main"})"},
        {Click{.at = locator::Target{.target = "@e12"}},
         R"({"action":"click","at":{"by":"target","target":"@e12"}})"},
        {DblClick{.at = role},
         R"({"action":"dbl_click","at":{"by":"role","role":"button","name":"Save","exact":true}})"},
        {Focus{.at = locator::Role{.role = "textbox"}},
         R"({"action":"focus","at":{"by":"role","role":"textbox","name":null,"exact":false}})"},
        {Hover{.at = locator::Text{.text = "Menu", .exact = false}},
         R"({"action":"hover","at":{"by":"text","text":"Menu","exact":false}})"},
        {Type{.at = locator::Label{.label = "Email", .exact = true}, .text = "a@b"},
         R"({"action":"type","at":{"by":"label","label":"Email","exact":true},"text":"a@b"})"},
        {Fill{.at = locator::Placeholder{.placeholder = "Search"}, .text = "q"},
         R"({"action":"fill","at":{"by":"placeholder","placeholder":"Search","exact":false},"text":"q"})"},
        {Press{.key = "Enter"}, R"({"action":"press","key":"Enter"})"},
        {Check{.at = locator::Alt{.alt = "logo"}},
         R"({"action":"check","at":{"by":"alt","alt":"logo","exact":false}})"},
        {Uncheck{.at = locator::Title{.title = "t", .exact = true}},
         R"({"action":"uncheck","at":{"by":"title","title":"t","exact":true}})"},
        {Select{.at = locator::TestId{.id = "size"}, .value = "L"},
         R"({"action":"select","at":{"by":"test_id","id":"size"},"value":"L"})"},
        {Scroll{.direction = "down", .amount = 500},
         R"({"action":"scroll","direction":"down","amount":500.0})"},
        {ScrollIntoView{.at = locator::Nth{.selector = "li", .index = -1}},
         R"({"action":"scroll_into_view","at":{"by":"nth","selector":"li","index":-1}})"},
        {Get{.what = GetKind::attr, .attribute = "href"},
         R"({"action":"get","what":"attr","name":"href","at":null})"},
        {Get{.what = GetKind::box, .attribute = "ignored", .at = role},
         R"({"action":"get","what":"box","at":{"by":"role","role":"button","name":"Save","exact":true}})"},
        {Is{.what = IsKind::checked, .at = locator::Target{.target = "#x"}},
         R"({"action":"is","what":"checked","at":{"by":"target","target":"#x"}})"},
        {Wait{
             .selector = std::nullopt, .ms = 1500, .url = std::nullopt, .text = "Done", .load = std::nullopt},
         R"({"action":"wait","selector":null,"ms":1500,"url":null,"text":"Done","load":null})"},
        {Screenshot{.path = "/tmp/s.png", .full = true},
         R"({"action":"screenshot","path":"/tmp/s.png","full":true})"},
        {Eval{.js = "document.title"}, R"({"action":"eval","js":"document.title"})"},
        {Console{}, R"({"action":"console"})"},
        {Errors{}, R"({"action":"errors"})"},
        {SetViewport{.width = 1280, .height = 800}, R"({"action":"set_viewport","width":1280,"height":800})"},
        {SetDevice{.name = "iPhone 15"}, R"({"action":"set_device","name":"iPhone 15"})"},
        {Zoom{.percent = 150}, R"({"action":"zoom","percent":150})"},
        {RecordStart{}, R"({"action":"record_start"})"},
        {RecordStop{}, R"({"action":"record_stop","name":null})"},
    };
    // A set, so the two Get rows count as one kind.
    std::set<std::size_t> covered;
    for (const auto& [step, text] : steps) {
        covered.insert(step.index());
        JsonWriter writer;
        // Writes the bare action object, without "v", "cmd" or a closing line feed; in a full
        // browser request this object is the value of "action".
        write_browser_action(writer, step);
        EXPECT_EQ(writer.text(), text);
    }
    // Each index is below the variant's size, so equal counts mean that no kind of step lacks a
    // row.
    EXPECT_EQ(covered.size(), std::variant_size_v<BrowserAction>);
    // The values of GetKind not used in the table above, which already has attr and box. None of
    // these sets an attribute, so "name" must be missing altogether, not null.
    const std::pair<GetKind, std::string_view> kinds[] = {
        {GetKind::text, "text"},   {GetKind::html, "html"}, {GetKind::value, "value"},
        {GetKind::title, "title"}, {GetKind::url, "url"},   {GetKind::count, "count"},
    };
    for (const auto& [kind, text] : kinds) {
        JsonWriter writer;
        write_browser_action(writer, Get{.what = kind});
        // In a format string, doubled braces stand for single ones and {} takes the kind's name,
        // so text gives {"action":"get","what":"text","at":null}.
        EXPECT_EQ(writer.text(), fmt::format(R"({{"action":"get","what":"{}","at":null}})", text));
    }
}

TEST(Request, ShareVerbs) {
    // Share actions are tagged with "verb", where browser steps use "action". 65535 is the highest
    // port number there is, so it shows that the top of the range is written intact. List carries
    // no port.
    const std::pair<ShareAction, std::string_view> actions[] = {
        {share::Start{.port = 65535}, R"({"verb":"start","port":65535})"},
        {share::Stop{.port = 3000}, R"({"verb":"stop","port":3000})"},
        {share::List{}, R"({"verb":"list"})"},
    };
    for (const auto& [action, text] : actions) {
        JsonWriter writer;
        write_share_action(writer, action);
        EXPECT_EQ(writer.text(), text);
    }
}

TEST(Request, WrappingForAnotherMachineKeepsTheInnerRequestWithoutItsVersion) {
    // The inner request sets base, which on its own would make it version 10, so the checks below
    // can tell the wrapper's version from the inner one.
    auto wrapped = on_machine("studio", CreateSession{.prompt = "p", .base = "main"});
    // The wrapper's version doesn't follow its content: it is 12 here and also around ListBots,
    // which needs 17 when sent alone.
    EXPECT_EQ(request_version(wrapped), 12u);
    EXPECT_EQ(request_tag(wrapped), "on_machine");
    // The inner object starts at "cmd" and is otherwise written as it would be alone, nulls
    // included. The line feed sits in an ordinary literal because a raw one would hold a backslash
    // and an n instead.
    EXPECT_EQ(
        request_line(wrapped),
        R"({"v":12,"cmd":"on_machine","machine":"studio","request":{"cmd":"create_session","prompt":"p",)"
        R"("projectPath":null,"model":null,"effort":null,"harness":null,"parentSessionId":null,"base":"main",)"
        R"("title":null,"issues":[],"fast":null,"hidden":false,"noWorktree":false}})"
        "\n");
}

}  // namespace
}  // namespace cli
