// Sending, answering asks and merging finished tasks.
#include <QJsonDocument>

#include "island/store/store_fixture.h"

using namespace std::chrono_literals;
using namespace island::testing_store;
using ::testing::ElementsAre;

namespace island {
namespace {

using StoreSending = StoreTest;
using StoreAsks = StoreTest;
using StoreMerging = StoreTest;

// Builds a `get_session_by_id` reply for session "s" with the fields a send takes over from the
// stored session: harness, permission mode and cwd. The default status "completed" lets a harness
// change go ahead, while "in_progress" makes the store refuse one, as the "turn running" case
// below shows.
QJsonObject entry(const QString& harness, const QString& mode, const QString& status = "completed") {
    auto result = item("s", status);
    result.insert("harness", harness);
    result.insert("permissionMode", mode);
    result.insert("cwd", "/work/app/tree");
    return result;
}

// With no overrides given, a send first reads the session's entry and copies its agent into
// `send_msg`: harness "claude_code" and effort "high" below are the values scripted in that entry,
// not arguments of the call.
TEST_F(StoreSending, SendWithoutOverridesRepeatsTheSessionsAgent) {
    startConnected();
    server.on("get_session_by_id", Answer::ok(with(entry("claude_code", "default"), "effort", "high")));
    server.on("send_msg",
              Answer::ok(QJsonObject{
                  {"queued", QJsonObject{{"id", "q"}, {"text", "hi"}, {"attachmentPaths", QJsonArray{}}}}}));
    auto sent = finish(store->send(key("s"), "hi", {"/tmp/a.png"}));
    // There are two layers here: the outer optional says whether the task ended, the inner one is
    // the send's own answer, which is empty when the send failed.
    ASSERT_TRUE(sent && *sent);
    EXPECT_EQ(**sent, key("s"));

    // The harness stays that of the entry, so no switch may come before the message.
    EXPECT_TRUE(server.calls("switch_agent").isEmpty());
    ASSERT_EQ(server.calls("send_msg").size(), 1);
    auto args = server.calls("send_msg")[0].args;
    EXPECT_EQ(args.value("sessionId"), "s");
    EXPECT_EQ(args.value("prompt"), "hi");
    EXPECT_EQ(args.value("attachmentPaths"), QJsonArray{"/tmp/a.png"});
    EXPECT_EQ(args.value("cwd"), "/work/app/tree");
    EXPECT_EQ(args.value("harness"), "claude_code");
    EXPECT_EQ(args.value("model"), "opus");
    EXPECT_EQ(args.value("effort"), "high");
    EXPECT_EQ(args.value("fast"), false);
    EXPECT_EQ(args.value("isNewSession"), false);
    EXPECT_EQ(args.value("useWorktree"), false);
    // These keys have to be present with an explicit null; leaving them out would be a different
    // request.
    EXPECT_TRUE(args.value("branch").isNull() && args.contains("branch"));
    EXPECT_TRUE(args.value("worktreeName").isNull() && args.contains("worktreeName"));
    EXPECT_TRUE(args.value("baseRef").isNull() && args.contains("baseRef"));
    EXPECT_EQ(args.value("device"), "island");
    EXPECT_TRUE(args.value("sentAt").isString());
    // Counts the sends that went through for this session, so the second send below takes it to 2.
    EXPECT_EQ(store->sends().at(key("s")), 1);
    EXPECT_EQ(store->queued().at(key("s")).size(), 1u);
    EXPECT_EQ(server.calls("get_session_by_id").size(), 2);  // the entry, then the follow-up read

    // The same queued message twice stays once.
    finish(store->send(key("s"), "hi", {}));
    // Both replies carry the queued message with id "q", so the queue still holds one entry
    // although two sends were counted.
    EXPECT_EQ(store->queued().at(key("s")).size(), 1u);
    EXPECT_EQ(store->sends().at(key("s")), 2);
}

// No stance is passed, so the mode sent is derived from the entry's harness and its stored
// `permissionMode`. "plan" passes through for pi and claude_code but becomes "manual" for codex,
// and "manual" becomes "bypassPermissions" for pi.
TEST_F(StoreSending, PermissionModeFollowsTheHarnessAndStance) {
    startConnected();
    struct Case {
        QString harness, mode, expected;
    };
    for (const auto& c : std::vector<Case>{{"pi", "plan", "plan"},
                                           {"pi", "manual", "bypassPermissions"},
                                           {"codex", "plan", "manual"},
                                           {"claude_code", "plan", "plan"}}) {
        SCOPED_TRACE((c.harness + " " + c.mode).toStdString());
        server.on("get_session_by_id", Answer::ok(entry(c.harness, c.mode)));
        server.on("send_msg", Answer::ok(QJsonObject{}));
        ASSERT_TRUE(finish(store->send(key("s"), "x", {})).value());
        // The server keeps the calls of earlier rounds, so the last one is the call of this case.
        EXPECT_EQ(server.calls("send_msg").last().args.value("permissionMode"), c.expected);
    }
}

// An override that names another harness than the entry's needs `switch_agent` before `send_msg`,
// and the message then carries the new harness. A send that goes through also clears the agent
// pick held for the session.
TEST_F(StoreSending, AHarnessChangeSwitchesTheAgentFirst) {
    startConnected();
    server.on("get_session_by_id", Answer::ok(entry("claude_code", "default")));
    server.on("switch_agent", Answer::ok(QJsonValue::Null));
    server.on("send_msg", Answer::ok(QJsonObject{}));
    // Seeds a pick so that its absence after the send shows it was cleared, not that it was never
    // there.
    store->setUnsent(key("s"), AgentPick{"codex", ""});
    ASSERT_TRUE(finish(store->send(key("s"), "x", {}, std::string("codex"))).value());
    auto names = commands();
    EXPECT_LT(names.lastIndexOf("switch_agent"), names.lastIndexOf("send_msg"));
    auto switched = server.calls("switch_agent")[0].args;
    EXPECT_EQ(switched.value("harness"), "codex");
    // The send was given no effort, so the switch names none either.
    EXPECT_TRUE(switched.value("effort").isNull());
    EXPECT_EQ(server.calls("send_msg")[0].args.value("harness"), "codex");
    EXPECT_FALSE(store->unsent().contains(key("s")));

    // A different model on the same harness is no switch.
    ASSERT_TRUE(
        finish(store->send(key("s"), "x", {}, std::string("claude_code"), std::string("sonnet"))).value());
    // The scripted entry still says "claude_code", so asking for that harness changes nothing and
    // the count stays at the one switch made above. The model travels in `send_msg` alone.
    EXPECT_EQ(server.calls("switch_agent").size(), 1);
    EXPECT_EQ(server.calls("send_msg").last().args.value("model"), "sonnet");
}

// Runs one failing send per case and checks that it answers no session and leaves a text in
// `lastError`. The cases fail at different steps: reading the entry, refusing the switch locally,
// the switch call, the send call, and reading its reply.
TEST_F(StoreSending, FailuresLeaveTheirTextInLastError) {
    startConnected();
    struct Case {
        const char* name;
        Answer entryReply;
        // Empty where the case scripts no answer for `switch_agent`; an answer scripted by an
        // earlier case then stays in place.
        std::optional<Answer> switchReply;
        Answer sendReply;
        std::optional<std::string> harness;
        // Left empty when the wording is not fixed; the test then asks just for some text to be
        // there.
        std::string expected;
    };
    // A server's own refusal, such as "quota exceeded", is passed on word for word, but "unknown
    // command: switch_agent" is turned into advice to update the server.
    const std::vector<Case> cases = {
        {"unknown session", Answer::null(), {}, Answer::ok(QJsonObject{}), {}, "Session not found"},
        {"turn running",
         Answer::ok(entry("claude_code", "default", "in_progress")),
         {},
         Answer::ok(QJsonObject{}),
         "codex",
         "Wait for this turn to finish before switching to Codex."},
        {"old server", Answer::ok(entry("claude_code", "default")),
         Answer::err("unknown command: switch_agent"), Answer::ok(QJsonObject{}), "codex",
         "Update this server to switch a task to Codex."},
        {"server refuses",
         Answer::ok(entry("claude_code", "default")),
         {},
         Answer::err("quota exceeded"),
         {},
         "quota exceeded"},
        {"unreadable reply",
         Answer::ok(entry("claude_code", "default")),
         {},
         Answer::ok(QJsonArray{1}),
         {},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("get_session_by_id", c.entryReply);
        if (c.switchReply) server.on("switch_agent", *c.switchReply);
        server.on("send_msg", c.sendReply);
        // Calls add up over the cases, so a case that must send nothing is measured against the
        // count before it.
        const auto sendsBefore = server.calls("send_msg").size();
        // Without this, the text of the previous case could satisfy the check that this one left
        // an error.
        store->clearLastError();
        auto sent = finish(store->send(key("s"), "x", {}, c.harness));
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(*sent, std::nullopt);
        ASSERT_TRUE(store->lastError().has_value());
        if (!c.expected.empty()) {
            EXPECT_EQ(*store->lastError(), c.expected);
        }
        if (std::string(c.name) == "turn running") {
            EXPECT_EQ(server.calls("send_msg").size(), sendsBefore);
            EXPECT_EQ(store->items().at(key("s")).status, "in_progress");  // the entry read first is stored
        }
    }
}

// The key names a server with a fresh random id, so no link exists for it. The send must fail
// before any request, and must not fall back to the linked home server, whose call count is
// checked.
TEST_F(StoreSending, NoLinkNoCallAndLastErrorSaysSo) {
    startConnected();
    store->clearLastError();
    const auto callsBefore = server.calls().size();
    auto sent = finish(store->send(SessionKey{QUuid::createUuid(), "s"}, "x", {}));
    EXPECT_EQ(*sent, std::nullopt);
    EXPECT_EQ(server.calls().size(), callsBefore);
    EXPECT_EQ(store->lastError(), "Not connected");
}

// In a bot chat a harness change starts a new session instead of switching the agent of the old
// one. The new session's key is kept in `switches()` under the old key until a send is known to
// have arrived, so a retry after a time-out aims at the same session and can see whether the
// message is already there.
TEST_F(StoreSending, BotChatSwitchGoesOnInANewSessionOnce) {
    server.on("list_bots",
              Answer::ok(QJsonArray{QJsonObject{{"id", "b"}, {"name", "B"}, {"path", "/bots/b"}}}));
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{item("chat", "completed", "2026-01-01T10:00:00Z", "/bots/b")}));
    startConnected();
    // Precondition of the test: the session's project path "/bots/b" is the bot's folder, which is
    // what makes it a bot chat.
    ASSERT_TRUE(store->bot(key("chat")));

    // The first send times out after the server started the new session.
    server.on("get_session_by_id", [](const ScriptedServer::Call& call) {
        if (call.args.value("sessionId") == "chat")
            return Answer::ok(item("chat", "completed", "2026-01-01T10:00:00Z", "/bots/b"));
        // Any other id, the new session's included, is unknown to the server at this point.
        return Answer::null();
    });
    server.on("send_msg", Answer::err("The server took too long"));
    EXPECT_EQ(*finish(store->send(key("chat"), "x", {}, std::string("codex"))), std::nullopt);
    // The send failed, yet the target must still be recorded; `at` relies on the entry being
    // there.
    const auto target = store->indexPart().switches().at(key("chat"));
    EXPECT_EQ(server.calls("send_msg")[0].args.value("isNewSession"), true);
    EXPECT_EQ(server.calls("send_msg")[0].args.value("sessionId").toString().toStdString(), target.id);
    EXPECT_TRUE(server.calls("switch_agent").isEmpty());

    // The retry finds the new session holding the message and sends nothing more.
    server.on("get_session_by_id", [&](const ScriptedServer::Call& call) {
        auto id = call.args.value("sessionId").toString();
        if (id == "chat") return Answer::ok(item("chat", "completed", "2026-01-01T10:00:00Z", "/bots/b"));
        // A request with `turns` 1 asks for a page of the transcript, so it gets the user message
        // "x", the same text as the prompt being retried. Requests without it get the plain
        // session entry.
        if (call.args.value("turns") == 1) {
            return Answer::ok(
                page(QJsonArray{event("u", id, QJsonObject{{"type", "user_message"}, {"text", "x"}})}));
        }
        return Answer::ok(item(id, "completed", "2026-01-01T10:00:00Z", "/bots/b"));
    });
    auto sent = finish(store->send(key("chat"), "x", {}, std::string("codex")));
    ASSERT_TRUE(*sent);
    EXPECT_EQ(**sent, target);
    // Still the one call of the first attempt: the retry counts as sent without delivering the
    // message twice.
    EXPECT_EQ(server.calls("send_msg").size(), 1);
    // Once the message is known to have arrived, the remembered target is dropped.
    EXPECT_FALSE(store->indexPart().switches().contains(key("chat")));
}

// An ask is removed after the server's reply, not when the answer is given. Event "e1" carries
// request "r1" and "e2" carries "r2"; the refused first answer leaves both, and the accepted one
// removes the ask whose request id matches.
TEST_F(StoreAsks, AnsweringRetiresTheAskOnceTheServerAccepts) {
    startConnected();
    deliver("agent_event", event("e1", "s", permission("r1")));
    deliver("agent_event", event("e2", "s", permission("r2")));
    server.on("respond_permission", Answer::err("no such request"));
    finish(store->respond(key("s"), "r1", "allow"));
    EXPECT_EQ(store->lastError(), "no such request");
    EXPECT_EQ(store->asks().at(key("s")).size(), 2u);

    server.on("respond_permission", Answer::ok(QJsonValue::Null));
    // Delivering the two events already wrote `asks`, so the counter is reset to measure the
    // accepted answer alone.
    asksCalls = 0;
    finish(store->respond(key("s"), "r1", "allow"));
    EXPECT_EQ(server.calls("respond_permission").last().args,
              (QJsonObject{{"sessionId", "s"}, {"requestId", "r1"}, {"optionId", "allow"}}));
    ASSERT_EQ(store->asks().at(key("s")).size(), 1u);
    EXPECT_EQ(store->asks().at(key("s"))[0].id, "e2");
    EXPECT_EQ(asksCalls, 1);
    EXPECT_EQ(store->lastError(), "no such request");  // success does not clear it

    server.on("answer_questions", Answer::ok(QJsonObject{}));
    finish(store->answer(key("s"), "r2", {{"Which?", "A"}, {"Why?", "B"}}));
    EXPECT_EQ(server.calls("answer_questions")[0].args.value("answers"),
              (QJsonObject{{"Which?", "A"}, {"Why?", "B"}}));
    EXPECT_TRUE(store->asks().at(key("s")).empty());  // the list stays, empty
}

// Goes through three ways an answer can fail: the server refuses it, the link is down, and there
// is no link at all. The reason is both returned and left in `lastError`, so a caller need not
// read the shared field, which a later failure would replace.
TEST_F(StoreAsks, AnAnswerThatCannotBeSentKeepsTheAskAndSaysWhy) {
    startConnected();
    deliver("agent_event", event("e1", "s", permission("r1")));
    server.on("respond_permission", Answer::err("no such request"));
    EXPECT_EQ(*finish(store->respond(key("s"), "r1", "allow")),
              std::optional<std::string>("no such request"));

    // Settling lets the store notice the lost connection first; the answer then fails at once and
    // no request reaches the server.
    server.dropConnections();
    settle();
    const auto before = server.calls("respond_permission").size();
    EXPECT_EQ(*finish(store->respond(key("s"), "r1", "allow")), std::optional<std::string>("Not connected"));
    EXPECT_EQ(server.calls("respond_permission").size(), before);
    EXPECT_EQ(store->lastError(), "Not connected");
    EXPECT_EQ(store->asks().at(key("s")).size(), 1u);  // still there to be answered

    const SessionKey elsewhere{QUuid::createUuid(), "s"};  // a server the island has no link to
    EXPECT_EQ(*finish(store->respond(elsewhere, "r1", "allow")), std::optional<std::string>("Not connected"));
    EXPECT_EQ(server.calls("respond_permission").size(), before);
}

// A merge that went through answers no failure.
const std::optional<std::string> merged;

// A bare `true` from `merge_pr` means that the server also settled the task named in `settle`, so
// the store just refreshes the marks. The session is listed with the merged branch "feature", so
// the missing settling commands are not explained by a branch that does not match.
TEST_F(StoreMerging, ServerThatSettlesGetsNoFurtherCommand) {
    server.on("list_session_index_items", Answer::ok(QJsonArray{with(item("t"), "branch", "feature")}));
    startConnected();
    server.on("merge_pr", Answer::ok(true));
    // Taken after connecting, so the requests made by the handshake are left out of the
    // comparison.
    const auto before = server.calls().size();
    EXPECT_EQ(*finish(store->mergeTask(homeId, "t", "/work/app", 42, "feature", "squash")), merged);
    auto calls = server.calls().mid(before);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].cmd, "merge_pr");
    EXPECT_EQ(calls[0].args,
              (QJsonObject{{"cwd", "/work/app"}, {"number", 42}, {"method", "squash"}, {"settle", "t"}}));
    EXPECT_EQ(calls[1].cmd, "pr_marks");
}

// The reply `{"merged": true}` reports the merge but no settling, so the store does that itself:
// it checks the branch, archives the session, and removes the worktree if nothing in it would be
// lost.
TEST_F(StoreMerging, IslandSettlesItsOwnBranchAndRemovesACleanWorktree) {
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{with(with(item("t"), "branch", "feature"), "worktreeName", "wt")}));
    startConnected();
    server.on("merge_pr", Answer::ok(QJsonObject{{"merged", true}}));
    server.on("work_status", Answer::ok(QJsonObject{{"branch", "feature"}}));
    // Archiving is refused on purpose: the clean-up of the worktree still goes on, and the merge
    // still answers no failure.
    server.on("set_session_flags", Answer::err("read-only"));
    server.on("worktree_disposition",
              Answer::ok(QJsonObject{{"exists", true}, {"changedFiles", 0}, {"unpushedCommits", 0}}));
    server.on("remove_session_worktree", Answer::ok(QJsonValue::Null));
    const auto before = server.calls().size();
    EXPECT_EQ(*finish(store->mergeTask(homeId, "t", "/work/app", 1, "feature", "merge")), merged);
    QStringList names;
    for (const auto& call : server.calls().mid(before)) names << call.cmd;
    // The order matters: the branch is looked up before anything is archived, and the worktree's
    // state is read before it is removed.
    EXPECT_THAT(names, ElementsAre("merge_pr", "pr_marks", "work_status", "set_session_flags",
                                   "worktree_disposition", "remove_session_worktree"));
    EXPECT_EQ(server.calls("set_session_flags")[0].args,
              (QJsonObject{{"sessionId", "t"}, {"archived", true}}));

    // A dirty worktree stays; another branch is not settled at all.
    server.on("worktree_disposition",
              Answer::ok(QJsonObject{{"exists", true}, {"changedFiles", 1}, {"unpushedCommits", 0}}));
    finish(store->mergeTask(homeId, "t", "/work/app", 1, "feature", "merge"));
    // One changed file is enough to keep the worktree, so the count stays at the single removal of
    // the first merge.
    EXPECT_EQ(server.calls("remove_session_worktree").size(), 1);
    finish(store->mergeTask(homeId, "t", "/work/app", 1, "other-branch", "merge"));
    // The first two merges each tried to archive the session. The third names "other-branch" while
    // the session is on "feature", so it adds no call.
    EXPECT_EQ(server.calls("set_session_flags").size(), 2);
}

// A successful call is not yet a merge: the reply itself must say so. The branch matches and the
// worktree is clean, so a reply wrongly taken for a merge would show up as settling commands
// below.
TEST_F(StoreMerging, AReplyThatDoesNotSayMergedIsAFailureAndSettlesNothing) {
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{with(with(item("t"), "branch", "feature"), "worktreeName", "wt")}));
    startConnected();
    server.on("work_status", Answer::ok(QJsonObject{{"branch", "feature"}}));
    server.on("worktree_disposition",
              Answer::ok(QJsonObject{{"exists", true}, {"changedFiles", 0}, {"unpushedCommits", 0}}));
    for (const QJsonValue& reply :
         {QJsonValue(false), QJsonValue(QJsonValue::Null), QJsonValue(0), QJsonValue("done"),
          QJsonValue(QJsonObject{}), QJsonValue(QJsonObject{{"merged", false}}),
          QJsonValue(QJsonArray{true})}) {
        // A JSON document holds an object or an array at its top, so the bare value is wrapped in
        // an array to be printed.
        SCOPED_TRACE(QJsonDocument(QJsonArray{reply}).toJson().toStdString());
        server.on("merge_pr", Answer::ok(reply));
        // Cleared in every round, so the text checked below comes from this reply and not from the
        // one before.
        store->clearLastError();
        EXPECT_EQ(finish(store->mergeTask(homeId, "t", "/work/app", 1, "feature", "merge")),
                  "The server did not merge the pull request.");
        EXPECT_EQ(store->lastError(), "The server did not merge the pull request.");
    }
    // These counts cover all the replies above, since the recorded calls are not reset between
    // rounds.
    EXPECT_TRUE(server.calls("work_status").isEmpty());
    EXPECT_TRUE(server.calls("set_session_flags").isEmpty());
    EXPECT_TRUE(server.calls("remove_session_worktree").isEmpty());
}

// A refusal by the server is passed on in its own words, while a server without a link gives "Not
// connected". The second failure also replaces the first one's text in `lastError`.
TEST_F(StoreMerging, AFailedMergeReportsAndAMissingLinkIsNotConnected) {
    startConnected();
    server.on("merge_pr", Answer::err("not mergeable"));
    EXPECT_EQ(finish(store->mergeTask(homeId, "t", "/w", 1, "b", "merge")), "not mergeable");
    EXPECT_EQ(store->lastError(), "not mergeable");
    EXPECT_EQ(finish(store->mergeTask(QUuid::createUuid(), "t", "/w", 1, "b", "merge")), "Not connected");
    EXPECT_EQ(store->lastError(), "Not connected");
}

}  // namespace
}  // namespace island
