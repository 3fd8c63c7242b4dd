#include "cli/commands/output.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(EscapeControls, ShowsWhatWouldActOnATerminal) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain title, tab\tand\nline feed", "plain title, tab\tand\nline feed"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
        {"over\rwrite", "over\\x0dwrite"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"c1 \u009b2J \u0085", "c1 \\u{9b}2J \\u{85}"},
        {"bidi \u202eevil\u202c \u2066iso\u2069", "bidi \\u{202e}evil\\u{202c} \\u{2066}iso\\u{2069}"},
        // Neighbours of the escaped ranges, and text that is not UTF-8, pass as they are.
        {"\u00a0\u00e9 \u2029 \u202f \u2065 \u206a 🚀 中", "\u00a0\u00e9 \u2029 \u202f \u2065 \u206a 🚀 中"},
        {"bad \xff\xc2", "bad \xff\xc2"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_controls(c.text), c.shown) << c.text;
    // A value that must stay on its line escapes its line breaks too.
    EXPECT_EQ(escape_controls("two\nlines\tand \x1b", false), "two\\x0alines\\x09and \\x1b");
}

}  // namespace
}  // namespace cli
