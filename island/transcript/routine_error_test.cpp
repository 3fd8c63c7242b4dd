#include "island/transcript/routine_error.h"

#include <gtest/gtest.h>

#include <string>

namespace island::transcript {
namespace {

TEST(RoutineError, Phrases) {
    struct Case {
        std::string output;
        bool routine;
    };
    const Case cases[] = {
        {"", false},
        {"Segmentation fault", false},
        {"cat: x.txt: No such file or directory", true},
        {"NO SUCH FILE OR DIRECTORY", true},
        {"no such file  or directory", false},
        {"no such file or director", false},
        {"zsh: no matches found: *.rs", true},
        {"no matches found", false},
        {"bash: rg: command not found: rg", true},
        {"bash: rg: command not found", false},
        {"The path is isolated in the worktree.", true},
        {"This command is too complex to verify that it stays inside the worktree", true},
        {"too complex to verify that it stays inside the work tree", false},
        {"Is Isolated In The WorkTree", true},
        // Found where the output starts, where it ends, and across the sixteen-byte steps of the scan.
        {"command not found:", true},
        {std::string(15, 'x') + "no matches found:", true},
        {std::string(31, '.') + "no such file or directory" + std::string(40, '.'), true},
        // A line that begins with "Blocked:", and only at a line's start and in that case.
        {"Blocked: writes outside the project", true},
        {"first line\nBlocked: network", true},
        {std::string(100, 'a') + "\nBlocked:", true},
        {"first line\n  Blocked: network", false},
        {"not Blocked: here", false},
        {"first\nblocked: lower case", false},
        {"first\nBlocked", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isRoutineError(c.output), c.routine) << c.output;
    EXPECT_FALSE(isRoutineError(std::nullopt));
}

TEST(RoutineError, EveryOffsetAroundTheScanSteps) {
    // The phrase at each place of a text a few steps of the scan long, with bytes that fold onto the
    // anchors all around it, is found; cut by one byte anywhere, it is not.
    const std::string phrase = "no such file or directory";
    for (std::size_t at = 0; at < 48; ++at) {
        std::string text = std::string(at, 'K') + phrase + std::string(48 - at, '{');
        EXPECT_TRUE(isRoutineError(text)) << at;
        for (std::size_t cut = 0; cut < phrase.size(); ++cut) {
            std::string broken = text;
            broken.erase(at + cut, 1);
            EXPECT_FALSE(isRoutineError(broken)) << at << " " << cut;
        }
    }
}

}  // namespace
}  // namespace island::transcript
