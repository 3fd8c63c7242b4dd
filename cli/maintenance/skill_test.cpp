/*
 * Checks the compiled-in skill text and its installation. The text is compared with its source
 * file and then probed for the parts that agents and readers depend on, so an edit to the headings
 * or examples has to be matched here. The install tests point HOME at a temporary folder, run
 * skill_install for real and check the files, the lines on standard error and the exact failure
 * messages.
 */
#include "cli/maintenance/skill.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli/support/error.h"
#include "cli/testing/files.h"
#include "cli/testing/temp_folder.h"

namespace cli::maintenance {
namespace {
using testing::read_whole;

TEST(SkillText, HasTheFrontMatterHeadingsAndExamplesAgentsLookFor) {
    const std::string text(skill_text());
    EXPECT_EQ(text, read_whole(VORN_SOURCE_DIR "/skill.md"));  // compiled in byte for byte
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test: 0 means the text starts with the front matter, npos means it does not.
    EXPECT_EQ(
        text.rfind(
            "---\nname: vorn\ndescription: Create, list and message Vorn sessions, and drive this session's browser, from the command line. Use when",
            0),
        0u);
    EXPECT_NE(text.find("through `vorn browser`, never a headless browser or a browser MCP.\n---\n"),
              std::string::npos);
    // Together with the next check: the text ends in one newline and no blank line.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text[text.size() - 2], '\n');
    // Wide bounds on the size in bytes. The upper one also matters to the install test below,
    // whose old file must be longer than the text.
    EXPECT_GT(text.size(), 30000u);
    EXPECT_LT(text.size(), 50000u);

    std::vector<std::string> headings;
    std::istringstream lines(text);
    int examples = 0;
    for (std::string line; std::getline(lines, line);) {
        // Takes in any line with "#" in its first column, even inside a fenced example, so a shell
        // comment written there at the margin would turn up in this list.
        if (line.rfind("#", 0) == 0) headings.push_back(line);
        // Counts opening fences only: a closing fence has no "bash" after it, and a fence with
        // anything more on its line is not counted.
        if (line == "```bash") ++examples;
    }
    EXPECT_EQ(examples, 24);
    // Compares order as well as wording, so moving a section fails just as renaming one does.
    EXPECT_EQ(headings, (std::vector<std::string>{"# Vorn sessions",
                                                  "## When to reach for this",
                                                  "## Creating a session",
                                                  "### Fast mode",
                                                  "### Model and effort",
                                                  "### Switching a running session's model",
                                                  "### Tagging a session with its issue",
                                                  "### Each session gets its own worktree",
                                                  "### Work outside a worktree",
                                                  "### Basing a session on existing work",
                                                  "### Hidden sessions",
                                                  "## Listing sessions",
                                                  "## Messaging a session",
                                                  "## Managing a session",
                                                  "## Handing a pull request to the user",
                                                  "## Showing the user GitHub issues",
                                                  "## Saving work for later",
                                                  "## Bots",
                                                  "### Routines",
                                                  "## Driving the browser",
                                                  "## Sharing a dev server",
                                                  "## Other machines",
                                                  "## Working on another machine",
                                                  "## This machine's server",
                                                  "## Reporting back to the user",
                                                  "### Where the user typed",
                                                  "## Staying current",
                                                  "## When a command cannot reach the app",
                                                  "## Limits"}));
    for (const char* option : {"--project", "--no-worktree", "--model", "--effort", "--harness", "--base",
                               "--title", "--issue", "--fast", "--hidden"}) {
        // Looks for the option at the start of a table cell, as in "| `--model". The closing
        // backtick is left out, so the cell may go on with a value after the name.
        EXPECT_NE(text.find(std::string("| `") + option), std::string::npos) << option;
    }
}

class SkillInstall : public ::testing::Test {
  protected:
    // Set before each test's skill_install, so that the files land in the temporary folder and not
    // in the home of whoever runs the tests.
    void SetUp() override { setenv("HOME", home.path().c_str(), 1); }
    std::string skill_file(const std::string& agent) {
        return home.path() + "/" + agent + "/skills/vorn/SKILL.md";
    }
    testing::TempFolder home;
};

TEST_F(SkillInstall, WritesTheTextToEachAgentsFolderInOrder) {
    std::filesystem::create_directories(home.path() + "/.claude/skills/vorn");
    // 100000 bytes against a text below 50000: if the old file were not truncated on opening, a
    // tail of "x" would remain and the comparison below would fail.
    std::ofstream(skill_file(".claude")) << std::string(100000, 'x');  // longer than the text: all of it goes
    ::testing::internal::CaptureStderr();
    skill_install();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Installed the vorn skill to " + skill_file(".claude") + "\nInstalled the vorn skill to " +
                  skill_file(".codex") + "\nInstalled the vorn skill to " + skill_file(".agents") + "\n");
    for (const char* agent : {".claude", ".codex", ".agents"})
        EXPECT_EQ(read_whole(skill_file(agent)), skill_text());
}

TEST_F(SkillInstall, StopsAtTheFirstFolderItCannotMake) {
    // A plain file stands where the second agent's folder belongs, so create_directories fails
    // there with "Not a directory". The first agent is already done by then and the third not yet
    // begun, which shows both sides of the stop.
    std::ofstream(home.path() + "/.codex") << "a file where a folder should be";
    ::testing::internal::CaptureStderr();
    try {
        skill_install();
        // Reached only if no Error was thrown.
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(),
                  "could not create " + home.path() + "/.codex/skills/vorn: Not a directory (os error 20)");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Installed the vorn skill to " + skill_file(".claude") + "\n");
    EXPECT_EQ(read_whole(skill_file(".claude")), skill_text());
    // The third agent's folder was never made, so the loop ended at the failure instead of going
    // on to the next agent.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/.agents"));
}

TEST_F(SkillInstall, NamesAFileItCannotWrite) {
    // Making a folder named SKILL.md also makes its parents, so the folder step succeeds and the
    // failure comes from opening the file for writing.
    std::filesystem::create_directories(skill_file(".claude"));  // a folder in the file's place
    try {
        skill_install();
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(),
                  "could not write " + skill_file(".claude") + ": Is a directory (os error 21)");
    }
}

}  // namespace
}  // namespace cli::maintenance
