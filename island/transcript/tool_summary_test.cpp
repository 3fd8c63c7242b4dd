/*
 * Pins down the text shown for a tool call: the verbs for a tool's name, the one-line summary of
 * its input and the readable form of an MCP tool name. The verb table is checked twice, first as a
 * whole by its counts and then name by name, so that an added, dropped or reworded entry fails a
 * test. The path and argument tests cover the rules by which a value is picked and cut short, and
 * the summary cases show which of those rules give way for a particular tool name or type. The
 * tests share no state and can run in any order.
 */
#include "island/transcript/tool_summary.h"

#include <gtest/gtest.h>

#include <set>

namespace island::transcript {
namespace {

TEST(ToolSummary, VerbsTable) {
    // The set drops repeats while `listed` counts every entry, so the two totals agree only if
    // each name stands once in the whole table.
    std::set<std::string_view> names;
    std::size_t listed = 0;
    for (const ToolVerbsRow& row : toolVerbsRows()) {
        names.insert(row.names.begin(), row.names.end());
        listed += row.names.size();
    }
    EXPECT_EQ(toolVerbsRows().size(), 30u);
    EXPECT_EQ(listed, 55u);
    EXPECT_EQ(names.size(), 55u);  // no name in two rows

    // An assertion that stops the test, because the lines after it dereference the pointer.
    ASSERT_TRUE(toolVerbs("Read"));
    EXPECT_EQ(toolVerbs("Read")->present, "Reading");
    EXPECT_EQ(toolVerbs("Read")->past, "Read");
    EXPECT_EQ(toolVerbs("search")->present, "Searching web");
    EXPECT_EQ(toolVerbs("find")->present, "Searching");
    EXPECT_EQ(toolVerbs("exit_plan_mode")->past, "Presented plan");
    // Lookup is by exact case: "Read" and "read" are found because both are listed, and no folding
    // makes "READ" match them.
    EXPECT_EQ(toolVerbs("READ"), nullptr);
    EXPECT_EQ(toolVerbs("mcp__github__create_issue"), nullptr);
}

// Every name of the table with its three texts, as the table lists them.
TEST(ToolSummary, EveryVerbText) {
    struct Row {
        const char* name;
        const char* present;
        const char* past;
        const char* noun;
    };
    // These are 55 different names, the count `VerbsTable` demands, so a name added to the table
    // needs a row here and new counts there.
    const Row rows[] = {
        {"Read", "Reading", "Read", "file"},
        {"read", "Reading", "Read", "file"},
        {"read_file", "Reading", "Read", "file"},
        {"NotebookRead", "Reading", "Read", "notebook"},
        {"Edit", "Editing", "Edited", "file"},
        {"edit", "Editing", "Edited", "file"},
        {"edit_file", "Editing", "Edited", "file"},
        {"apply_patch", "Editing", "Edited", "file"},
        {"search_replace", "Editing", "Edited", "file"},
        {"NotebookEdit", "Editing", "Edited", "notebook"},
        {"Write", "Writing", "Wrote", "file"},
        {"write", "Writing", "Wrote", "file"},
        {"write_file", "Writing", "Wrote", "file"},
        {"Bash", "Bash", "Bash", "command"},
        {"shell", "Bash", "Bash", "command"},
        {"bash", "Bash", "Bash", "command"},
        {"run_terminal_command", "Bash", "Bash", "command"},
        {"powershell", "PowerShell", "PowerShell", "command"},
        {"BashOutput", "Reading output", "Read output", "output"},
        {"get_command_or_subagent_output", "Reading output", "Read output", "output"},
        {"read_tool_result", "Reading output", "Read output", "result"},
        {"KillShell", "Killing shell", "Killed shell", "shell"},
        {"Grep", "Searching", "Searched", "pattern"},
        {"Glob", "Searching", "Searched", "pattern"},
        {"grep", "Searching", "Searched", "pattern"},
        {"find", "Searching", "Searched", "pattern"},
        {"glob_files", "Searching", "Searched", "pattern"},
        {"grep_files", "Searching", "Searched", "pattern"},
        {"WebFetch", "Fetching", "Fetched", "page"},
        {"web_fetch", "Fetching", "Fetched", "page"},
        {"WebSearch", "Searching web", "Searched web", "query"},
        {"web_search", "Searching web", "Searched web", "query"},
        {"search", "Searching web", "Searched web", "query"},
        {"AskUserQuestion", "Asking", "Asked", "question"},
        {"ask_user_question", "Asking", "Asked", "question"},
        {"Skill", "Reading Skill", "Read Skill", "skill"},
        {"skill", "Reading Skill", "Read Skill", "skill"},
        {"view_image", "Viewing", "Viewed", "image"},
        {"ls", "Listing", "Listed", "directory"},
        {"list_dir", "Listing", "Listed", "directory"},
        {"subagent", "Delegating", "Delegated", "task"},
        {"spawn_subagent", "Delegating", "Delegated", "task"},
        {"capability_search", "Searching", "Searched", "capability"},
        {"todo_write", "Todo", "Todo", "todo list"},
        {"TodoWrite", "Todo", "Todo", "todo list"},
        {"kill_command_or_subagent", "Stopping", "Stopped", "task"},
        {"monitor", "Watching", "Watched", "command"},
        {"search_tool", "Finding tool", "Found tool", "tool"},
        {"use_tool", "Running", "Ran", "tool"},
        {"workflow", "Running workflow", "Ran workflow", "workflow"},
        {"scheduler_create", "Scheduling", "Scheduled", "task"},
        {"scheduler_list", "Reading schedule", "Read schedule", "schedule"},
        {"scheduler_delete", "Unscheduling", "Unscheduled", "task"},
        {"enter_plan_mode", "Entering plan mode", "Entered plan mode", "plan"},
        {"exit_plan_mode", "Presenting plan", "Presented plan", "plan"},
    };
    for (const Row& row : rows) {
        const ToolVerbs* verbs = toolVerbs(row.name);
        // A missing name ends the test here, before the null pointer is read; a wrong text is only
        // recorded and the loop goes on.
        ASSERT_TRUE(verbs) << row.name;
        EXPECT_EQ(verbs->present, row.present) << row.name;
        EXPECT_EQ(verbs->past, row.past) << row.name;
        EXPECT_EQ(verbs->noun, row.noun) << row.name;
    }
}

// Paths of more than two components keep their last two; shorter ones come back untouched, slashes
// included.
TEST(ToolSummary, ShortenPath) {
    EXPECT_EQ(shortenPath("/a/b/c/d/e/file.txt"), "e/file.txt");
    EXPECT_EQ(shortenPath("a/b/c"), "b/c");
    // Only two components, so the outer slashes stay.
    EXPECT_EQ(shortenPath("/a/b/"), "/a/b/");
    // Empty components do not count: a, b and c remain, and the last two are joined by a single
    // slash.
    EXPECT_EQ(shortenPath("//a//b//c//"), "b/c");
    EXPECT_EQ(shortenPath("file"), "file");
    EXPECT_EQ(shortenPath(""), "");
}

TEST(ToolSummary, ToolArgument) {
    // A file path wins over a command, and is shortened from three components to two.
    EXPECT_EQ(toolArgument(JSON::Object{{"command", "ls"}, {"file_path", "/x/y/z"}}), "y/z");
    // An empty string counts as absent, so the search moves on to the next key.
    EXPECT_EQ(toolArgument(JSON::Object{{"command", ""}, {"query", "cats"}}), "cats");
    // So does a value that is not a string: the number under "path" is passed over.
    EXPECT_EQ(toolArgument(JSON::Object{{"path", 3}, {"skill", "pdf"}}), "pdf");
    EXPECT_EQ(toolArgument(JSON("a string")), std::nullopt);
    // A description alone gives no argument here, though `toolSummary` does use one for some tool
    // types.
    EXPECT_EQ(toolArgument(JSON::Object{{"description", "x"}}), std::nullopt);
}

// The turns builder compares these summaries to tell whether untitled calls in a run share a
// target, so a changed text can also change how a group is labelled and counted.
TEST(ToolSummary, Summaries) {
    using O = JSON::Object;
    struct Case {
        const char* name;
        const char* toolType;
        JSON input;
        // No value means that there is nothing to show, which is distinct from an empty text.
        std::optional<std::string> expected;
    };
    // The tool's name is decisive for skills and `use_tool`: they read their own keys and never
    // fall back to "pattern" or "command". Elsewhere the type matters: a command "make" described
    // as "Build" gives "make" for a shell and "Build" for "other". For "other" the pairs fix an
    // order of description, command, query, prompt. A "request" object is final even when empty,
    // while a "request" that is plain text is ignored.
    const Case cases[] = {
        {"Skill", "other", O{{"skill", "pdf"}, {"pattern", "p"}}, "pdf"},
        {"Skill", "other", O{{"pattern", "p"}}, std::nullopt},
        {"skill", "other", O{{"location", "/skills/pdf/"}}, "pdf"},
        {"skill", "other", O{{"location", "///"}}, std::nullopt},
        {"use_tool", "other", O{{"tool_name", "jira"}, {"command", "x"}}, "jira"},
        {"use_tool", "other", O{{"command", "x"}}, std::nullopt},
        {"Read", "read", O{{"file_path", "/home/ana/src/main.cpp"}}, "src/main.cpp"},
        {"Bash", "shell", O{{"command", "make"}, {"pattern", "*.cpp"}}, "*.cpp"},
        {"Bash", "shell", O{{"command", "make"}, {"description", "Build"}}, "make"},
        {"Bash", "shell", O{{"command", ""}}, std::nullopt},
        {"x", "other", O{{"request", O{{"task", "Plan"}, {"query", "q"}}}}, "Plan"},
        {"x", "other", O{{"request", O{{"query", "q"}}}}, "q"},
        {"x", "other", O{{"request", O{}}, {"description", "d"}}, std::nullopt},
        {"x", "other", O{{"request", "text"}, {"description", "d"}}, "d"},
        {"search", "search", O{{"query", "weather"}}, "weather"},
        {"WebFetch", "web", O{{"url", ""}, {"query", "q"}}, "q"},
        {"WebFetch", "web", O{{"url", "https://a.b"}, {"query", "q"}}, "https://a.b"},
        {"Task", "subagent_spawn", O{{"subagent_type", "explorer"}}, "explorer"},
        {"Task", "subagent_spawn", O{{"description", "Map it"}, {"subagent_type", "explorer"}}, "Map it"},
        {"x", "other", O{{"prompt", "p"}, {"query", "q"}}, "q"},
        {"x", "other", O{{"command", "make"}, {"description", "Build"}}, "Build"},
        {"x", "other", O{{"command", "make"}, {"query", "q"}}, "make"},
        {"x", "other", O{{"prompt", true}}, std::nullopt},
        {"x", "other", JSON::Array{"a"}, std::nullopt},
        {"x", "other", JSON(), std::nullopt},
    };
    // The input is printed as well, since many cases share the name "x".
    for (const Case& c : cases)
        EXPECT_EQ(toolSummary(c.name, c.toolType, c.input), c.expected) << c.name << " " << c.input.write();
}

TEST(ToolSummary, McpSummary) {
    EXPECT_EQ(mcpSummary("mcp__github__create_pull_request"), "Github · Create Pull Request");
    // The first part need not be "mcp". Only the first two double underscores divide the name; a
    // later one merely separates words of the tool.
    EXPECT_EQ(mcpSummary("anything__my-SERVER__do__more_things"), "My Server · Do More Things");
    // Without a third part there is no tool to name, so there is no summary.
    EXPECT_EQ(mcpSummary("mcp__github"), std::nullopt);
    EXPECT_EQ(mcpSummary("Read"), std::nullopt);
    // A run of mixed separators makes one space, not empty words.
    EXPECT_EQ(mcpSummary("mcp__a_-_b__x"), "A B · X");
    // Letters of every script change case, not only ASCII ones; what is not a letter stays.
    EXPECT_EQ(mcpSummary("mcp__über_ÉCOLE__ÄNDERN_σΟΦΊΑ"), "Über École · Ändern Σοφία");
    // A byte that is not valid UTF-8 passes through unchanged, and "2x" keeps its small x because
    // the word begins with a digit.
    EXPECT_EQ(mcpSummary("mcp__日本_2x__\xff_ok"), "日本 2x · \xff Ok");
}

}  // namespace
}  // namespace island::transcript
