#include "island/transcript/tool_summary.h"

#include <gtest/gtest.h>

#include <set>

namespace island::transcript {
namespace {

TEST(ToolSummary, VerbsTable) {
    std::set<std::string_view> names;
    std::size_t listed = 0;
    for (const ToolVerbsRow& row : toolVerbsRows()) {
        names.insert(row.names.begin(), row.names.end());
        listed += row.names.size();
    }
    EXPECT_EQ(toolVerbsRows().size(), 30u);
    EXPECT_EQ(listed, 55u);
    EXPECT_EQ(names.size(), 55u);  // no name in two rows

    ASSERT_TRUE(toolVerbs("Read"));
    EXPECT_EQ(toolVerbs("Read")->present, "Reading");
    EXPECT_EQ(toolVerbs("Read")->past, "Read");
    EXPECT_EQ(toolVerbs("search")->present, "Searching web");
    EXPECT_EQ(toolVerbs("find")->present, "Searching");
    EXPECT_EQ(toolVerbs("exit_plan_mode")->past, "Presented plan");
    EXPECT_EQ(toolVerbs("READ"), nullptr);
    EXPECT_EQ(toolVerbs("mcp__github__create_issue"), nullptr);
}

TEST(ToolSummary, ShortenPath) {
    EXPECT_EQ(shortenPath("/a/b/c/d/e/file.txt"), "e/file.txt");
    EXPECT_EQ(shortenPath("a/b/c"), "b/c");
    EXPECT_EQ(shortenPath("/a/b/"), "/a/b/");
    EXPECT_EQ(shortenPath("//a//b//c//"), "b/c");
    EXPECT_EQ(shortenPath("file"), "file");
    EXPECT_EQ(shortenPath(""), "");
}

TEST(ToolSummary, ToolArgument) {
    EXPECT_EQ(toolArgument(JSON::Object{{"command", "ls"}, {"file_path", "/x/y/z"}}), "y/z");
    EXPECT_EQ(toolArgument(JSON::Object{{"command", ""}, {"query", "cats"}}), "cats");
    EXPECT_EQ(toolArgument(JSON::Object{{"path", 3}, {"skill", "pdf"}}), "pdf");
    EXPECT_EQ(toolArgument(JSON("a string")), std::nullopt);
    EXPECT_EQ(toolArgument(JSON::Object{{"description", "x"}}), std::nullopt);
}

TEST(ToolSummary, Summaries) {
    using O = JSON::Object;
    struct Case {
        const char* name;
        const char* toolType;
        JSON input;
        std::optional<std::string> expected;
    };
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
        {"x", "other", O{{"prompt", true}}, std::nullopt},
        {"x", "other", JSON::Array{"a"}, std::nullopt},
        {"x", "other", JSON(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolSummary(c.name, c.toolType, c.input), c.expected) << c.name << " " << c.input.write();
}

TEST(ToolSummary, McpSummary) {
    EXPECT_EQ(mcpSummary("mcp__github__create_pull_request"), "Github · Create Pull Request");
    EXPECT_EQ(mcpSummary("anything__my-SERVER__do__more_things"), "My Server · Do More Things");
    EXPECT_EQ(mcpSummary("mcp__github"), std::nullopt);
    EXPECT_EQ(mcpSummary("Read"), std::nullopt);
    EXPECT_EQ(mcpSummary("mcp__a_-_b__x"), "A B · X");
    // Letters of every script change case, not only ASCII ones; what is not a letter stays.
    EXPECT_EQ(mcpSummary("mcp__über_ÉCOLE__ÄNDERN_σΟΦΊΑ"), "Über École · Ändern Σοφία");
    EXPECT_EQ(mcpSummary("mcp__日本_2x__\xff_ok"), "日本 2x · \xff Ok");
}

}  // namespace
}  // namespace island::transcript
