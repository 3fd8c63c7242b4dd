/*
 * Checks which texts a permission ask shows first, and two small rules for answer options. A table
 * of requests runs through ToolLine::of(), each row pairing an input with the name, the text
 * beside it and the hidden command it should give. The option tests cover which rows carry a digit
 * and which behaviour counts as a refusal.
 */
#include "island/views/asks/tool_line.h"

#include <gtest/gtest.h>

#include "island/views/asks/answer_options.h"

namespace island::views {
namespace {

using Text = std::optional<std::string>;

// The tool name is always "Bash", so any other name in a result must come from displayName.
// Arguments left out stay absent, which is not the same as empty.
PermissionRequest request(std::optional<JSON> input, Text description = std::nullopt,
                          Text displayName = std::nullopt) {
    PermissionRequest r;
    r.requestId = "r1";
    r.toolName = "Bash";
    r.displayName = std::move(displayName);
    r.description = std::move(description);
    r.input = std::move(input);
    return r;
}

TEST(ToolLine, PrefersTheAgentsWordsAndNeverDisclosesWhatStandsBesideTheName) {
    // One row of the table. Its line lists the tool, the text beside it and the hidden command, in
    // that order.
    struct Case {
        const char* name;
        PermissionRequest request;
        ToolLine line;
    };
    // Shared by the rows where the summary is the command itself, so that only the description
    // differs between them.
    const JSON listing = JSON::Object{{"command", "ls -la"}};
    // In the row with a path, the summary "b/c.txt" differs from the command "cat /a/b/c.txt", so
    // it wins over "Read it" and the command is hidden. Where the summary is missing or equals the
    // command, the description comes first.
    const Case cases[] = {
        {"a display name replaces the tool's name",
         request(std::nullopt, std::nullopt, "Run shell command"),
         {"Run shell command", std::nullopt, std::nullopt}},
        {"summary equals the command, with a description: the description, the command on tap",
         request(listing, "List the files"),
         {"Bash", "List the files", "ls -la"}},
        {"summary equals the command, no description: the command, nothing to disclose",
         request(listing),
         {"Bash", "ls -la", std::nullopt}},
        {"a description equal to the command discloses nothing",
         request(listing, "ls -la"),
         {"Bash", "ls -la", std::nullopt}},
        {"a shortened path beats the description; the command is disclosed",
         request(JSON::Object{{"command", "cat /a/b/c.txt"}, {"file_path", "/a/b/c.txt"}}, "Read it"),
         {"Bash", "b/c.txt", "cat /a/b/c.txt"}},
        {"no command member: the summary, nothing disclosed",
         request(JSON::Object{{"file_path", "/x/y/z.cpp"}}, "Edit it"),
         {"Bash", "y/z.cpp", std::nullopt}},
        {"an empty command is no command: the description",
         request(JSON::Object{{"command", ""}}, "Nothing to run"),
         {"Bash", "Nothing to run", std::nullopt}},
        {"a command that is not a string is no command",
         request(JSON::Object{{"command", 3}}, "Odd input"),
         {"Bash", "Odd input", std::nullopt}},
        {"a command that is not a string beside a query: the query",
         request(JSON::Object{{"command", JSON::Array{}}, {"query", "cats"}}),
         {"Bash", "cats", std::nullopt}},
        {"an input that is not an object: the description alone",
         request(JSON("ls"), "Shell"),
         {"Bash", "Shell", std::nullopt}},
        {"no input: only the description",
         request(std::nullopt, "Fetch the page"),
         {"Bash", "Fetch the page", std::nullopt}},
        {"no input and no description: the name alone",
         request(std::nullopt),
         {"Bash", std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure below, as all rows share the same three checks.
        SCOPED_TRACE(c.name);
        const ToolLine line = ToolLine::of(c.request);
        // Compared member by member, so a failure shows which of the texts is wrong.
        EXPECT_EQ(line.tool, c.line.tool);
        EXPECT_EQ(line.beside, c.line.beside);
        EXPECT_EQ(line.hidden, c.line.hidden);
    }
}

TEST(AnswerOptions, OnlyTheFirstNineCarryTheirDigit) {
    std::vector<std::optional<int>> numbers;
    // Indexes 0 to 8 give 1 to 9, and 9 to 11 give nothing.
    for (std::size_t i = 0; i < 12; ++i) numbers.push_back(optionNumber(i));
    EXPECT_EQ(numbers, (std::vector<std::optional<int>>{1, 2, 3, 4, 5, 6, 7, 8, 9, std::nullopt, std::nullopt,
                                                        std::nullopt}));
}

TEST(AnswerOptions, OnlyTheExactDenyBehaviourIsRed) {
    // The capitalised spellings are there to show that the comparison is case-sensitive; an empty
    // behaviour is no refusal either.
    const std::pair<const char*, bool> cases[] = {{"deny", true},  {"Deny", false},        {"DENY", false},
                                                  {"once", false}, {"always_rule", false}, {"", false}};
    for (const auto& [behavior, red] : cases) {
        // Only the behaviour varies between rows, so the result cannot come from the id or the
        // label.
        PermissionOption option{.id = "o", .label = "Label", .behavior = behavior, .kind = std::nullopt};
        EXPECT_EQ(refuses(option), red) << behavior;
    }
}

}  // namespace
}  // namespace island::views
