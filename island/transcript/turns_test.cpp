/*
 * Pins the fold from agent events to turns in two ways: cases written by hand, one rule at a time,
 * and random transcripts on which both the one-shot `buildTurns` and the incremental
 * `TurnsBuilder` must equal `referenceTurns`. That reference reads the whole list several times
 * and keeps no state between calls, so it is simple enough to check by eye. Small makers build the
 * events and `shape` reduces a turn's work to a few letters for short comparisons. Turns hold
 * views, so each test must keep its events alive and unmoved while it looks at the turns; `fold`
 * does that for lists built in place. A rule that changes in the fold has to change in
 * `referenceTurns` as well, or the random tests fail.
 */
#include "island/transcript/turns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "island/transcript/tool_summary.h"

namespace island::transcript {
namespace {

using ::testing::ElementsAre;

// The makers below all go through here. `subagent` stays unset, which makes the event the main
// agent's own; a test that wants a helper's event sets the member afterwards.
AgentEvent event(std::string id, Payload::Kind kind) {
    AgentEvent made;
    made.id = std::move(id);
    made.sessionId = "s";
    made.payload.kind = std::move(kind);
    return made;
}

AgentEvent user(std::string id, std::string text, bool queued = false) {
    Payload::UserMessage message;
    message.text = std::move(text);
    message.queued = queued;
    return event(std::move(id), message);
}

AgentEvent said(std::string id, std::string text) {
    return event(std::move(id), Payload::AssistantText{std::move(text)});
}

// The defaults give a call that can join a run: an ordinary tool type, no title and an input
// without members. Passing "subagent_spawn" as the type makes the call stand alone instead.
AgentEvent started(std::string id, std::string callId, std::string name, JSON input = JSON::Object{},
                   std::string toolType = "read", std::optional<std::string> title = std::nullopt) {
    return event(std::move(id), Payload::ToolStarted{std::move(callId), std::move(name), std::move(toolType),
                                                     std::move(input), std::move(title)});
}

AgentEvent result(std::string id, std::string callId, std::string text, bool isError = false,
                  std::vector<ImageRef> images = {}, bool cut = false) {
    return event(std::move(id), Payload::ToolCompleted{std::move(callId),
                                                       ToolResult{std::move(text), isError, images, cut}});
}

// `finalText` matters only together with `failed`, where it is the reason for the failure. The
// final text of a turn that succeeded comes from its messages, as the "ends in a call" case shows
// with "ignored".
AgentEvent finished(std::string id, bool failed = false,
                    std::optional<std::string> finalText = std::nullopt) {
    return event(std::move(id), Payload::TurnCompleted{failed, std::move(finalText)});
}

AgentEvent error(std::string id, std::string message) {
    return event(std::move(id), Payload::Error{std::move(message)});
}

// The tool summary takes its target from this member and keeps the last two parts of the path, so
// "/a/b/c.txt" and "/x/b/c.txt" both count as "b/c.txt".
JSON path(const char* file) {
    return JSON::Object{{"file_path", file}};
}

// Tool type, input, title and call id are not printed, so two calls that differ only in those look
// alike in a failure message.
std::ostream& operator<<(std::ostream& out, const ToolCall& c) {
    return out << "call " << c.id << " " << c.name << " out=" << c.output.value_or("-")
               << " state=" << int(c.state) << " images=" << c.images.size() << " cut=" << c.cut;
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup in the namespace of `Turn`, which does not
// reach into an unnamed namespace, so it has to stand outside the one used for the other helpers.
void PrintTo(const Turn& turn, std::ostream* out) {
    *out << "\n turn " << turn.id << (turn.prompt ? " prompt" : "") << " completed=" << turn.completed
         << " failure=" << turn.failure.value_or("-") << " final=" << turn.finalText.value_or("-").str()
         << " lifted=" << turn.finalLifted;
    for (const Item& item : turn.work) {
        *out << "\n   ";
        if (auto* t = item.as<TextItem>()) *out << "text " << t->id << " " << t->text.str();
        if (auto* c = item.as<ToolCall>()) *out << *c;
        if (auto* g = item.as<GroupItem>()) {
            *out << "group " << g->id << " targets=" << g->targets << " target=" << g->target.value_or("-");
            for (const ToolCall& c : g->calls) *out << "\n     " << c;
        }
        if (auto* p = item.as<PromptItem>()) *out << "prompt " << p->id;
        if (auto* f = item.as<FailureItem>()) *out << "failure " << f->id << " " << f->text;
    }
}

namespace {

// Turns view the texts of their events, so the events of each case live as long as the test program.
std::vector<Turn> fold(std::vector<AgentEvent> events, bool busy) {
    // Adding to the end of a deque leaves its elements where they are, so turns from earlier calls
    // keep valid views while later calls add more events.
    static std::deque<std::vector<AgentEvent>> kept;
    kept.push_back(std::move(events));
    return buildTurns(kept.back(), busy);
}

const ImageRef shot{"/tmp/shot.png", std::nullopt, "image/png"};

// The kinds of a turn's work, one letter an item: t text, c call, g group, p prompt, f failure.
std::string shape(const Turn& turn) {
    std::string out;
    // The letters follow the order of the alternatives in `Item::kind`: index 0 is a `TextItem`
    // and gives t, index 4 is a `FailureItem` and gives f. Reordering the variant means reordering
    // this string.
    for (const Item& item : turn.work) out += "tcgpf"[item.kind.index()];
    return out;
}

TEST(Turns, NothingToShow) {
    EXPECT_TRUE(buildTurns({}, false).empty());
    AgentEvent inner = said("a", "from a helper");
    // With `subagent` set the event is a helper's and the fold passes over it, even though the
    // same text from the main agent would open a head turn.
    inner.subagent = JSON::Object{{"id", "x"}};
    EXPECT_TRUE(fold(std::vector{inner}, true).empty());
    // An empty message and an ask open no turn.
    PermissionRequest ask;
    ask.requestId = "r";
    EXPECT_TRUE(fold(std::vector{said("a", " \n\t"), event("b", ask)}, false).empty());
}

// A message of megabytes is held once: the turns made from it share the event's text, as a live message
// and as a turn's final text.
TEST(Turns, AMessageIsSharedWithTheEventNotCopied) {
    const std::vector events{user("u1", "go"), said("e1", std::string(1 << 20, 'x')), finished("d1")};
    const PooledText& text = std::get<Payload::AssistantText>(events[1].payload.kind).text;
    // `fold` gets copies of the events, so the check against the original text also relies on a
    // copied `PooledText` sharing its storage.
    const auto live = fold({events[0], events[1]}, true);
    ASSERT_EQ(live.size(), 1u);
    ASSERT_EQ(live[0].work.size(), 1u);
    EXPECT_TRUE(live[0].work[0].as<TextItem>()->text.sharesWith(text));
    // The completion moves the message out of the work and into `finalText`, a second place where
    // a copy could slip in.
    const auto settled = fold(events, false);
    ASSERT_EQ(settled.size(), 1u);
    ASSERT_TRUE(settled[0].finalText);
    EXPECT_TRUE(settled[0].finalText->sharesWith(text));
}

TEST(Turns, UserMessagesOpenTurnsAndOtherWorkOpensHeadTurns) {
    auto turns = fold(std::vector{said("e1", "before anything"), user("u1", "fix it"), said("e2", "ok"),
                                  finished("d1"), said("e3", "one more thing"), finished("d2"),
                                  finished("d3", true, "  out of credit\n"), error("x1", "boom")},
                      false);
    // Eight events make five turns: e1 opens a head turn that u1 ends, d1 completes u1, e3 opens a
    // head turn that d2 completes, and d3 and x1 each find no turn open and start their own.
    ASSERT_EQ(turns.size(), 5u);
    EXPECT_EQ(turns[0].id, "head-e1");
    EXPECT_FALSE(turns[0].prompt);
    // It was ended by the next user message and not by a completion, so it is not completed and
    // its message stays in its work.
    EXPECT_FALSE(turns[0].completed);
    EXPECT_EQ(turns[1].id, "u1");
    EXPECT_EQ(turns[1].prompt, (Prompt{"fix it", std::nullopt, {}}));
    EXPECT_EQ(turns[1].finalText, "ok");
    EXPECT_EQ(turns[2].id, "head-e3");
    EXPECT_EQ(turns[2].finalText, "one more thing");
    // A second completion in a row: an empty turn of its own, failed with the trimmed reason.
    EXPECT_EQ(turns[3].id, "head-d3");
    EXPECT_TRUE(turns[3].work.empty());
    EXPECT_TRUE(turns[3].completed);
    EXPECT_EQ(turns[3].failure, "out of credit");
    // An error with no turn open.
    EXPECT_EQ(turns[4].id, "head-x1");
    EXPECT_EQ(turns[4].work, (std::vector{Item{FailureItem{"x1", "boom"}}}));
}

TEST(Turns, QueuedMessagesJoinTheRunningTurn) {
    auto turns = fold(std::vector{user("q0", "first", true), started("c1", "k1", "Read"),
                                  user("q1", "also this", true), said("e1", "done")},
                      true);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].id, "q0");  // with no turn open, a queued message opens one
    // The call, the queued message and the text, in order of arrival. A queued message is an item
    // of the running turn and does not close it.
    EXPECT_EQ(shape(turns[0]), "cpt");
    EXPECT_EQ(turns[0].work[1], (Item{PromptItem{"q1", "also this", std::nullopt, {}}}));
    // Live text: an open turn keeps its messages in its work and has no final text.
    EXPECT_FALSE(turns[0].finalText);
}

TEST(Turns, FailuresAndFinalText) {
    struct Case {
        const char* name;
        std::vector<AgentEvent> events;
        std::string shape;
        std::optional<std::string> failure;
        std::optional<std::string> finalText;
        bool lifted;
    };
    // Reason and last message are compared after trimming both. "\nQuota hit " equals "Quota hit",
    // so the message leaves the work and no final text remains; "partial" differs, so it becomes
    // the final text beside the failure. A reason that is blank or absent turns into "Turn
    // failed".
    const Case cases[] = {
        {"blank reason", {user("u", "go"), finished("d", true, " \n")}, "", "Turn failed", {}, false},
        {"no reason", {user("u", "go"), finished("d", true)}, "", "Turn failed", {}, false},
        {"last message says the failure",
         {user("u", "go"), said("a", "\nQuota hit "), finished("d", true, "Quota hit")},
         "",
         "Quota hit",
         {},
         false},
        {"failed turn keeps a different message as its final text",
         {user("u", "go"), said("a", "partial"), finished("d", true, "Quota hit")},
         "",
         "Quota hit",
         "partial",
         true},
        {"ends in a message",
         {user("u", "go"), started("c", "k", "Read"), said("a", "all good"), finished("d")},
         "c",
         {},
         "all good",
         true},
        {"ends in a call",
         {user("u", "go"), said("a", "looking"), started("c", "k", "Read"), finished("d", false, "ignored")},
         "tc",
         {},
         "looking",
         false},
        {"error stays in the work",
         {user("u", "go"), error("x", "disk full"), finished("d")},
         "f",
         {},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases outlive the turns made from them here, so the events need no copy kept by
        // `fold`.
        auto turns = buildTurns(c.events, false);
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(shape(turns[0]), c.shape);
        EXPECT_EQ(turns[0].failure, c.failure);
        EXPECT_EQ(turns[0].finalText, c.finalText);
        // The flag tells the two sources of a final text apart. "all good" ended the work and was
        // taken out of it, while "looking" came before a call and is found by searching back, so
        // it stays in the work and is not lifted.
        EXPECT_EQ(turns[0].finalLifted, c.lifted);
    }
}

TEST(Turns, RunsOfOneToolBecomeGroups) {
    auto turns = fold(
        std::vector{user("u", "go"), started("c1", "k1", "Read", path("/a/b/c.txt")),
                    started("c2", "k2", "Read", path("/x/b/c.txt")),
                    started("c3", "k3", "Read", path("/a/d.txt")), said("t", "hm"),
                    started("c4", "k4", "Read", path("/a/b/c.txt")),
                    started("c5", "k5", "Read", path("/z/b/c.txt")), started("c6", "k6", "Edit", path("/a")),
                    started("c7", "k7", "Grep"), started("c8", "k8", "Grep")},
        false);
    ASSERT_EQ(turns.size(), 1u);
    // c1 to c3 are a group, the text ends that run, c4 and c5 are a second group, the lone Edit
    // stays a plain call, and c7 and c8 are a group again.
    EXPECT_EQ(shape(turns[0]), "gtgcg");
    const auto* three = turns[0].work[0].as<GroupItem>();
    EXPECT_EQ(three->id, "group-c1");
    EXPECT_EQ(three->name, "Read");
    EXPECT_EQ(three->calls.size(), 3u);
    EXPECT_EQ(three->targets, 2);  // b/c.txt twice, a/d.txt
    EXPECT_EQ(three->target, std::nullopt);
    const auto* same = turns[0].work[2].as<GroupItem>();
    EXPECT_EQ(same->targets, 1);
    EXPECT_EQ(same->target, "b/c.txt");
    // Calls without any summary never count as acting on the same thing.
    const auto* unnamed = turns[0].work[4].as<GroupItem>();
    EXPECT_EQ(unnamed->targets, 2);
    EXPECT_EQ(unnamed->target, std::nullopt);
}

// A title takes precedence over what the input says. The commands "ls" and "ls -l" differ, yet
// both calls are titled "List" and so count as one target.
TEST(Turns, TitlesNameTheTarget) {
    auto turns =
        fold(std::vector{started("c1", "k1", "Bash", JSON::Object{{"command", "ls"}}, "shell", "List"),
                         started("c2", "k2", "Bash", JSON::Object{{"command", "ls -l"}}, "shell", "List")},
             false);
    const auto* group = turns[0].work[0].as<GroupItem>();
    EXPECT_EQ(group->targets, 1);
    EXPECT_EQ(group->target, "List");
}

TEST(Turns, ImageResultsAndSubagentsStandAlone) {
    auto turns =
        fold(std::vector{started("c1", "k1", "Read"), started("c2", "k2", "Read"),
                         result("r2", "k2", "png", false, {shot}), started("c3", "k3", "Read"),
                         started("c4", "k4", "Read"), started("c5", "k5", "Task", {}, "subagent_spawn"),
                         started("c6", "k6", "Task", {}, "subagent_spawn")},
             false);
    // The image in k2's result takes c2 out of the run, which leaves c1 alone before it. c3 and c4
    // then form a group, and the two spawns stay apart although they are consecutive calls with
    // the same name.
    EXPECT_EQ(shape(turns[0]), "ccgcc");
    EXPECT_EQ(turns[0].work[1].as<ToolCall>()->images, std::vector{shot});
    EXPECT_EQ(foldedImages(turns[0].work), std::vector{shot});
}

// Results find their calls by call id, wherever they stand in the list: before the start, or after
// other items. When an id has several results the last one replaces the output, the state and the
// cut mark of those before it.
TEST(Turns, ResultsPairWithTheirCalls) {
    auto turns = fold(std::vector{result("r1", "k1", "early"), started("c1", "k1", "Read"),
                                  said("t", "between"), started("c2", "k2", "Bash", {}, "shell"),
                                  result("r2", "k2", "first"), result("r3", "k2", "second", true, {}, true)},
                      false);
    const auto* early = turns[0].work[0].as<ToolCall>();
    EXPECT_EQ(early->output, "early");
    EXPECT_EQ(early->state, ToolState::done);
    EXPECT_EQ(early->callId, "k1");
    const auto* twice = turns[0].work[2].as<ToolCall>();
    EXPECT_EQ(twice->output, "second");
    EXPECT_EQ(twice->state, ToolState::failed);
    EXPECT_TRUE(twice->cut);
}

TEST(Turns, CutInputs) {
    struct Case {
        JSON cutMember;
        bool resultCut;
        bool expected;
    };
    // Only the JSON boolean true in the input's `_cut` member counts, so the string "true" leaves
    // the call uncut. The result's own mark is enough by itself, even when the input says false.
    const Case cases[] = {
        {true, false, true}, {false, false, false}, {"true", false, false}, {false, true, true}};
    for (const Case& c : cases) {
        std::vector events{started("c", "k", "Read", JSON::Object{{"_cut", c.cutMember}})};
        if (c.resultCut) events.push_back(result("r", "k", "x", false, {}, true));
        EXPECT_EQ(buildTurns(events, false)[0].work[0].as<ToolCall>()->cut, c.expected)
            << c.cutMember.write();
    }
}

TEST(Turns, CallsWithoutResultsRunOnlyInTheLastTurnOfABusySession) {
    PermissionRequest ask;
    ask.requestId = "r";
    std::vector events{user("u1", "go"),         started("c1", "k1", "Read"),
                       user("u2", "next"),       started("c2", "k2", "Read"),
                       user("q", "later", true), event("p", ask)};
    auto stateOf = [](const std::vector<Turn>& turns, std::size_t turn) {
        return turns[turn].work[0].as<ToolCall>()->state;
    };
    // k1 has no result either, but u2 opened a new turn after it, so it counts as done even while
    // the session is busy.
    auto busy = buildTurns(events, true);
    EXPECT_EQ(stateOf(busy, 0), ToolState::done);
    // Neither a queued message nor a waiting ask ends the pending call.
    EXPECT_EQ(stateOf(busy, 1), ToolState::pending);
    auto idle = buildTurns(events, false);
    EXPECT_EQ(stateOf(idle, 1), ToolState::done);
}

TEST(Turns, SummaryLabel) {
    ToolCall call{"c", "Read"};
    GroupItem group{"group-c", "Read", {call, call, call}, 1, std::nullopt};
    std::vector<Item> mixed{Item{call}, Item{group}, Item{TextItem{"a", "x"}}, Item{TextItem{"b", "y"}},
                            Item{PromptItem{"p", "z"}}};
    // A group counts as its calls and not as one item: one lone call and three in the group make
    // 4. The queued message adds nothing once there are calls or messages to name.
    EXPECT_EQ(summaryLabel(mixed), "4 tool calls · 2 messages");
    EXPECT_EQ(summaryLabel(std::vector{Item{call}}), "1 tool call");
    EXPECT_EQ(summaryLabel(std::vector{Item{TextItem{"a", "x"}}}), "1 message");
    // Steps are counted only when there is neither a call nor a message among the items.
    EXPECT_EQ(summaryLabel(std::vector{Item{PromptItem{"p", "z"}}}), "1 step");
    EXPECT_EQ(summaryLabel(std::vector{Item{PromptItem{"p", "z"}}, Item{FailureItem{"f", "z"}}}), "2 steps");
    EXPECT_EQ(summaryLabel({}), "0 steps");
}

TEST(Turns, StripSender) {
    // The closing bracket is left off so that each case can add its own ending to the header.
    const std::string header = R"([message from the Vorn session "Planner" (s-7))";
    struct Case {
        std::string text;
        std::optional<std::string> title, id;
        bool bot;
        std::string expected;
    };
    // The header may end at once, with " on " and a name, or with "; " and more, and a closing
    // bracket and an empty line must follow. The first such ending counts, so the later "]" and
    // empty line in "hi ]\n\nthere" remain part of the message.
    const Case cases[] = {
        {header + "]\n\nhello", "Planner", "s-7", false, "hello"},
        {header + " on main]\n\nhello", "Planner", "s-7", false, "hello"},
        {R"([reply from the Vorn bot "Planner" (s-7) to your question]

yes)",
         "Planner", "s-7", true, "yes"},
        {header + "; urgent]\n\nhi ]\n\nthere", "Planner", "s-7", false, "hi ]\n\nthere"},
        // Anything else after the header, no end of header, another sender, or no sender at all: unchanged.
        {header + " says]\n\nhello", "Planner", "s-7", false, header + " says]\n\nhello"},
        {header + " on main] hello", "Planner", "s-7", false, header + " on main] hello"},
        {header + "]\n\nhello", "Planner", "s-8", false, header + "]\n\nhello"},
        {header + "]\n\nhello", "Planner", "s-7", true, header + "]\n\nhello"},
        {header + "]\n\nhello", std::nullopt, "s-7", false, header + "]\n\nhello"},
    };
    for (const Case& c : cases) EXPECT_EQ(stripSender(c.text, c.title, c.id, c.bot), c.expected) << c.text;

    Payload::UserMessage relayed;
    relayed.text = header + "]\n\nhello";
    relayed.fromTitle = "Planner";
    relayed.fromId = "s-7";
    // The fold strips the header itself, and the sender's title moves to the prompt's `from`.
    auto turns = fold(std::vector{event("u", relayed)}, false);
    EXPECT_EQ(turns[0].prompt, (Prompt{"hello", "Planner", {}}));
}

// The fold written out plainly, step by step, as the reference the builder must agree with.
std::vector<Turn> referenceTurns(std::span<const AgentEvent> all, bool busy) {
    // Helpers' events are dropped before anything else is looked at, so that their results cannot
    // pair with a call id of the main agent.
    std::vector<const AgentEvent*> events;
    for (const AgentEvent& e : all)
        if (!e.subagent) events.push_back(&e);
    // Filled from the whole list before any turn is built, with later results overwriting earlier
    // ones. A call therefore sees its last result whether that came before or after its start.
    std::map<PooledText, const ToolResult*> results;
    for (const AgentEvent* e : events)
        if (auto* c = e->payload.as<Payload::ToolCompleted>()) results[c->callId] = &c->result;
    // Ids of calls without any result that were waiting when an unqueued user message came. The
    // mark belongs to the id, so a later start under the same id counts as superseded too. A
    // completion does not end the wait.
    std::set<PooledText> superseded;
    std::vector<PooledText> open;
    for (const AgentEvent* e : events) {
        if (auto* s = e->payload.as<Payload::ToolStarted>(); s && !results.count(s->callId))
            open.push_back(s->callId);
        if (auto* u = e->payload.as<Payload::UserMessage>(); u && !u->queued) {
            superseded.insert(open.begin(), open.end());
            open.clear();
        }
    }
    std::vector<Turn> turns;
    std::optional<Turn> current;
    // Calls of the current run that are not in the work yet. A filled run implies an open turn,
    // and each branch that adds another kind of item must flush first, or the calls would land
    // behind that item.
    std::vector<ToolCall> run;
    auto trim = [](std::string_view s) {
        // For "  out of credit\n" the first kept character is at 2 and the last at 14, which gives
        // the 13 characters between the blanks. A text of blanks alone gives an empty view.
        auto b = s.find_first_not_of(" \t\n\r"), e = s.find_last_not_of(" \t\n\r");
        return b == std::string_view::npos ? std::string_view() : s.substr(b, e - b + 1);
    };
    auto view = [](const std::optional<PooledText>& s) {
        return s ? std::optional<std::string_view>(*s) : std::nullopt;
    };
    auto flush = [&] {
        if (run.empty()) return;
        if (run.size() == 1) {
            current->work.push_back(Item{run[0]});
        } else {
            std::set<std::string> keys;
            for (auto& c : run) {
                auto summary = toolSummary(c.name, c.toolType, *c.input);
                // The title comes first, then the summary. A call with neither gets a key from its
                // event's id, and the leading zero character keeps that key from matching a title
                // or summary that reads the same. Such calls count as one target only if their
                // events share an id.
                keys.insert(c.title   ? std::string(*c.title)
                            : summary ? *summary
                                      : std::string(1, '\0') + c.id);
            }
            std::optional<std::string> target;
            // With one key the first call speaks for all of them. If that key came from an event
            // id there is no title and no summary, and the target stays empty.
            if (keys.size() == 1)
                target = run[0].title ? std::string(*run[0].title)
                                      : toolSummary(run[0].name, run[0].toolType, *run[0].input);
            current->work.push_back(Item{GroupItem{
                "group-" + run[0].id, run[0].name, {run.begin(), run.end()}, int(keys.size()), target}});
        }
        run.clear();
    };
    // Runs for each way a turn ends: a completion, an unqueued user message, or the end of the
    // list. The run is flushed first because the steps after it look at the last item of the work.
    auto close = [&] {
        flush();
        if (!current) return;
        Turn t = std::move(*current);
        current.reset();
        auto lastText = [&] { return t.work.empty() ? nullptr : t.work.back().as<TextItem>(); };
        // This must come before the final text is chosen, or a message that only repeats the
        // reason would be shown as the final text as well.
        if (t.failure && lastText() && trim(lastText()->text) == trim(*t.failure)) t.work.pop_back();
        if (t.completed) {
            if (lastText()) {
                t.finalText = lastText()->text;
                t.work.pop_back();
                t.finalLifted = true;
            } else {
                // The work ends in something else, so the nearest message before it becomes the
                // final text and also stays in its place; `finalLifted` remains false.
                for (auto it = t.work.rbegin(); it != t.work.rend(); ++it)
                    if (auto* x = it->as<TextItem>()) {
                        t.finalText = x->text;
                        break;
                    }
            }
        }
        turns.push_back(std::move(t));
    };
    auto head = [&](const AgentEvent& e) {
        // Does nothing while a turn is open, so the branches can call it before they touch
        // `current`.
        if (!current) current = Turn{"head-" + e.id.str()};
    };
    for (const AgentEvent* e : events) {
        if (auto* u = e->payload.as<Payload::UserMessage>()) {
            // Without an open turn a queued message takes the other branch and opens one like any
            // user message.
            if (u->queued && current) {
                flush();
                current->work.push_back(
                    Item{PromptItem{e->id.str(), u->text, view(u->fromTitle), u->images}});
            } else {
                close();
                // The text is used whole: the events compared with this reference name no sender,
                // so there is no header to strip.
                current = Turn{e->id.str(), Prompt{u->text, view(u->fromTitle), u->images}};
            }
        } else if (auto* a = e->payload.as<Payload::AssistantText>()) {
            // Skipped before `head` and `flush`, so a blank message neither opens a turn nor
            // splits a run of calls around it.
            if (trim(a->text).empty()) continue;
            head(*e);
            flush();
            current->work.push_back(Item{TextItem{e->id.str(), a->text}});
        } else if (auto* s = e->payload.as<Payload::ToolStarted>()) {
            head(*e);
            ToolCall c{e->id.str(), s->name, s->toolType, &s->input, view(s->title)};
            c.callId = s->callId;
            if (auto r = results.find(s->callId); r != results.end()) {
                c.output = r->second->text;
                c.state = r->second->isError ? ToolState::failed : ToolState::done;
                c.images = r->second->images;
                c.cut = r->second->cut;
            } else {
                // A call can only be pending in a busy session, and only if no unqueued user
                // message came while it waited.
                c.state = busy && !superseded.count(s->callId) ? ToolState::pending : ToolState::done;
            }
            auto* obj = c.input->ifObject();
            // Has to follow the result, which assigns `cut` outright and would otherwise clear a
            // mark set from the input.
            if (obj && obj->count("_cut") && obj->at("_cut") == JSON(true)) c.cut = true;
            bool lone = c.toolType == "subagent_spawn" || !c.images.empty();
            // A change of tool or a lone call ends the run before it. The second flush below puts
            // a lone call into the work at once, so that the next call of the same tool cannot
            // join it.
            if (!run.empty() && (run.back().name != c.name || lone)) flush();
            run.push_back(c);
            if (lone) flush();
        } else if (auto* d = e->payload.as<Payload::TurnCompleted>()) {
            head(*e);
            current->completed = true;
            if (d->failed) {
                std::string_view reason = d->finalText ? trim(*d->finalText) : "";
                // Both choices outlive this block: the reason is a view into the event and "Turn
                // failed" is a literal.
                current->failure = reason.empty() ? "Turn failed" : reason;
            }
            // Comes last because `close` reads both `completed` and `failure` to decide what
            // becomes of the last message.
            close();
        } else if (auto* x = e->payload.as<Payload::Error>()) {
            head(*e);
            flush();
            current->work.push_back(Item{FailureItem{e->id.str(), x->message}});
        }
    }
    // The turn still running at the end is closed without being completed, so its messages stay in
    // its work and it has no final text.
    close();
    return turns;
}

// Random transcripts with few call ids and tool names, so that runs, late and repeated results, images
// that come and go and superseded calls all happen often. Some events share an id, and helpers' results
// name the main agent's call ids.
std::vector<AgentEvent> randomEvents(std::mt19937& random, int count) {
    // Gives 0 to n - 1 with equal chance, so `pick(8)` used as a condition is false one time in
    // eight.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const char* names[] = {"Read", "Edit", "Bash"};
    const char* files[] = {"/a/b/c", "/a/b/d", ""};
    std::vector<AgentEvent> events;
    for (int i = 0; i < count; ++i) {
        // One time in eight the number is drawn from 0 to i, which mostly repeats the id of an
        // earlier event.
        std::string id = "e" + std::to_string(pick(8) ? i : pick(i + 1));
        std::string callId = "k" + std::to_string(pick(6));
        // Starts and results have two of the nine numbers each, so that calls and their results
        // dominate the transcript.
        switch (pick(9)) {
            case 0:
                events.push_back(user(id, "do " + id, pick(3) == 0));
                break;
            case 1:
                events.push_back(said(id, pick(4) ? "text " + id : " "));
                break;
            case 2:
            case 3: {
                JSON input = JSON::Object{{"file_path", files[pick(3)]}, {"_cut", pick(5) == 0}};
                events.push_back(started(id, callId, names[pick(3)], input,
                                         pick(8) ? "read" : "subagent_spawn",
                                         pick(6) ? std::nullopt : std::optional<std::string>("T")));
                break;
            }
            case 4:
            case 5:
                events.push_back(result(id, callId, "out " + id, pick(4) == 0,
                                        pick(3) == 0 ? std::vector{shot} : std::vector<ImageRef>{},
                                        pick(5) == 0));
                break;
            case 6:
                // "text e3" is also what a message with the id e3 says, so now and then a
                // failure's reason equals the last message and that message must leave the work.
                events.push_back(finished(id, pick(3) == 0, pick(2) ? "text e3" : " "));
                break;
            case 7:
                events.push_back(error(id, "text " + id));
                break;
            default: {
                // The helper's result carries an image for a call id of the main agent. If it were
                // not skipped, it would pull that call out of its run and the comparison would
                // fail.
                AgentEvent inner = pick(2) ? said(id, "inner") : result(id, callId, "inner", false, {shot});
                inner.subagent = JSON::Object{};
                events.push_back(inner);
            }
        }
    }
    return events;
}

TEST(TurnsBuilder, FollowsGrowingEventsLikeAFullFold) {
    // A fixed seed repeats the same transcripts on each run with the same standard library, so a
    // failing round can be run again.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<AgentEvent> events = randomEvents(random, 60);
        TurnsBuilder builder;
        // No room is reserved, so the buffer moves from time to time as it grows. The builder thus
        // goes through both folding in the new events and folding everything again.
        std::vector<AgentEvent> shown;
        bool busy = false;
        for (std::size_t i = 0; i < events.size();) {
            // Sometimes one event at a time, sometimes a few, and the session's state flips now and then.
            std::size_t step = std::uniform_int_distribution<std::size_t>(1, 3)(random);
            for (std::size_t k = 0; k < step && i < events.size(); ++k) shown.push_back(events[i++]);
            if (random() % 4 == 0) busy = !busy;
            const auto& turns = builder.update(shown, busy);
            ASSERT_EQ(turns, referenceTurns(shown, busy)) << "round " << round << " after " << shown.size();
        }
        // The same events folded in one go, with the busy state the loop ended on, so `buildTurns`
        // is held to the reference as well.
        ASSERT_EQ(buildTurns(events, busy), referenceTurns(events, busy));
    }
}

// Long runs of one tool whose calls all start before their results, which then come in any order, some
// with images (taking their call out of the run), some failing, some repeated, some for calls started twice,
// with a message or another tool now and then: each live event must leave what a full fold builds.
TEST(TurnsBuilder, LongRunsSplitByLateImagesLikeAFullFold) {
    std::mt19937 random(11);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const char* files[] = {"/a", "/b", "/c", "/d"};
    for (int round = 0; round < 200; ++round) {
        const int calls = 2 + pick(40);
        // Few distinct targets, all distinct, or one: each way of counting a group's targets.
        const int spread = std::array{1, 4, calls}[pick(3)];
        std::vector<AgentEvent> events{user("u", "go")};
        for (int i = 0; i < calls; ++i) {
            // When the spread equals the number of calls, up to 41, the names are made from the
            // index, since `files` has only four. Otherwise the spread is 1 or 4 and the remainder
            // stays within 0 to 3.
            std::string file = spread == calls ? "/f" + std::to_string(i) : files[i % spread];
            // One time in ten the id is drawn from those up to i, so some calls start twice under
            // one id. The result later sent for an id passed over this way has no call to join.
            std::string callId = "k" + std::to_string(pick(10) ? i : pick(i + 1));
            events.push_back(
                started("s" + std::to_string(i), callId, pick(12) ? "Read" : "Edit", path(file.c_str())));
        }
        std::vector<int> order(std::size_t(calls), 0);
        std::iota(order.begin(), order.end(), 0);
        // 0 keeps the order of the starts, 1 reverses it and 2 shuffles it, so images take calls
        // off the front of a run, off its back and out of its middle.
        const int how = pick(3);
        if (how == 1) std::reverse(order.begin(), order.end());
        if (how == 2) std::shuffle(order.begin(), order.end(), random);
        for (int i : order) {
            const std::string n = std::to_string(i);
            // Three results in four carry an image, so a long run is split again and again until
            // little of it is left.
            events.push_back(result("r" + n, "k" + n, "out", pick(6) == 0,
                                    pick(4) ? std::vector{shot} : std::vector<ImageRef>{}));
            // A repeated result replaces the first one: it clears a failure, and it can bring an
            // image to a call that had stayed in its group until then.
            if (pick(10) == 0) events.push_back(result("again" + n, "k" + n, "again", false, {shot}));
            if (pick(15) == 0) events.push_back(said("t" + n, "meanwhile"));
            // These calls never get a result, so they stay pending while later results still
            // change the items before them.
            if (pick(15) == 0) events.push_back(started("x" + n, "kx" + n, "Bash", JSON::Object{}));
        }
        events.push_back(finished("d"));

        std::vector<AgentEvent> shown;
        shown.reserve(events.size());  // one buffer: every event is folded in alone
        TurnsBuilder builder;
        for (const AgentEvent& event : events) {
            shown.push_back(event);
            ASSERT_EQ(builder.update(shown, true), referenceTurns(shown, true))
                << "round " << round << " after " << shown.size();
        }
    }
}

TEST(TurnsBuilder, AnyOtherChangeFoldsAgain) {
    std::vector events{user("u1", "one"), said("a", "x"), finished("d1"), user("u2", "two"), said("b", "y")};
    TurnsBuilder builder;
    // Starts from the last three events, so d1 finds no open turn and makes a head turn. Once the
    // older events are in front, the same completion belongs to u1, which only a new fold can
    // tell.
    builder.update(std::span(events).subspan(2), false);
    EXPECT_THAT(builder.turns(),
                ElementsAre(testing::Field(&Turn::id, "head-d1"), testing::Field(&Turn::id, "u2")));
    // An older page in front.
    EXPECT_EQ(builder.update(events, false), referenceTurns(events, false));
    // A fresh read that made a new list of as many events, with its ends unchanged.
    std::vector<AgentEvent> other = events;
    // The length and the first and last ids are those of the last update, so none of them gives
    // the change away; the list does lie in another buffer.
    other[3] = user("u3", "three");
    EXPECT_EQ(builder.update(other, false), referenceTurns(other, false));
    // Growing the same list past its room moves it.
    other.shrink_to_fit();
    // After the shrink there is normally no spare room, so this moves the events, and views into
    // the old buffer must not be used again.
    other.push_back(said("c", "z"));
    EXPECT_EQ(builder.update(other, false), referenceTurns(other, false));
    // Fewer events.
    EXPECT_EQ(builder.update(std::span(events).first(2), false),
              referenceTurns(std::span(events).first(2), false));
    // An empty list must also clear the turns kept from the update before.
    EXPECT_TRUE(builder.update({}, false).empty());
}

}  // namespace
}  // namespace island::transcript
