/*
 * Pins down the edges of decoding through the public functions: what counts as ill formed, how
 * many replacements damage produces, and where trimming stops.
 */
#include "cli/support/utf8.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(Utf8, TellsWellFormedTextFromIllFormed) {
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("plain caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
    // In order: a lone continuation byte, a missing second byte, two overlong slashes, the
    // surrogate U+D800, a value of 0x110000, a cut-off character and a byte that is no lead.
    for (std::string_view bad : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                 "\xF4\x90\x80\x80", "\xF0\x9F\x98", "\xFF"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
    }
}

TEST(Utf8, ReplacesEachMaximalIllFormedPartOnce) {
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(utf8_lossy("a\xF0\x9F\x98z"), "a" + replacement + "z");  // a truncated 4-byte sequence
    EXPECT_EQ(utf8_lossy("a\x80\x80z"), "a" + replacement + replacement + "z");
    EXPECT_EQ(utf8_lossy("\xE0\x80\xAF"), replacement + replacement + replacement);  // overlong: no prefix
    EXPECT_EQ(utf8_lossy("/home/caf\xC3\xA9"), "/home/caf\xC3\xA9");
}

TEST(Utf8, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(trim_unicode_whitespace(" \t\r\n\v\f\xC2\xA0\xE2\x80\xA8x y\xE3\x80\x80\n"), "x y");
    EXPECT_EQ(trim_unicode_whitespace("\n"), "");
    // The last byte is a continuation byte, so the backward scan must step to C3 before it
    // decodes.
    EXPECT_EQ(trim_unicode_whitespace("\xC3\xA9"), "\xC3\xA9");
}

}  // namespace
}  // namespace cli
