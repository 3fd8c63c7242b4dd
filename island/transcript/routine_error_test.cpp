#include "island/transcript/routine_error.h"

#include <gtest/gtest.h>

#include <random>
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
    // The phrase at each place of a text a few steps of either scan long, with bytes that fold onto the
    // anchors all around it, is found; cut by one byte anywhere, it is not.
    const std::string phrase = "no such file or directory";
    for (bool wide : {true, false}) {
        for (std::size_t at = 0; at < 140; ++at) {
            std::string text = std::string(at, 'K') + phrase + std::string(140 - at, '{');
            EXPECT_TRUE(isRoutineError(text, wide)) << at;
            for (std::size_t cut = 0; cut < phrase.size(); ++cut) {
                std::string broken = text;
                broken.erase(at + cut, 1);
                EXPECT_FALSE(isRoutineError(broken, wide)) << at << " " << cut;
            }
        }
    }
}

// The rule as plainly as it can be said, to check the scans against.
bool reference(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (const char* phrase :
         {"is isolated in the worktree", "too complex to verify that it stays inside the worktree",
          "no such file or directory", "no matches found:", "command not found:"})
        if (lower.find(phrase) != std::string::npos) return true;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(start, end - start).starts_with("Blocked:")) return true;
        start = end + 1;
    }
    return false;
}

TEST(RoutineError, BothScansAgreeWithThePlainRuleOnRandomText) {
    // Text made of the phrases' own pieces in mixed case, whole phrases now and then (some with a byte
    // changed), line feeds and bytes above 0x7f, long enough to cross several steps of either scan.
    std::mt19937 random(29);
    const std::vector<std::string> pieces = {"no such file or directory",
                                             "no matches found:",
                                             "command not found:",
                                             "is isolated in the worktree",
                                             "too complex to verify that it stays inside the worktree",
                                             "\nBlocked:",
                                             "Blocked:",
                                             "kt",
                                             "KT",
                                             "uc",
                                             "Uc",
                                             "d:",
                                             "D:",
                                             "\n",
                                             "\nB",
                                             "found",
                                             "work tree",
                                             "x",
                                             "  ",
                                             "\xc3\xa9",
                                             "\xff",
                                             "*b",
                                             "\x0b",
                                             "d"};
    auto mixCase = [&](std::string text) {
        for (char& c : text)
            if (random() % 3 == 0 && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return text;
    };
    int routine = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t length = random() % 400;
        while (text.size() < length) {
            std::string piece = pieces[random() % pieces.size()];
            if (piece.size() > 2 && random() % 4 == 0) piece[random() % piece.size()] ^= 0x01;
            text += mixCase(piece);
            if (random() % 2) text += std::string(random() % 70, 'a' + char(random() % 26));
        }
        const bool expected = reference(text);
        routine += expected;
        ASSERT_EQ(isRoutineError(text, true), expected) << text;
        ASSERT_EQ(isRoutineError(text, false), expected) << text;
    }
    EXPECT_GT(routine, 300) << "the texts hold matches";
    EXPECT_LT(routine, 2700) << "and texts without";
}

}  // namespace
}  // namespace island::transcript
