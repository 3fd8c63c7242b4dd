/*
 * Checks the word parsers at their limits: which words are accepted, which are refused, and the
 * exact wording or kind of each refusal. Two helpers flatten the nested result, one to the issue
 * number and one to the refusal's cause, so most number cases fit on one line. Enumerated, text
 * and path words go through `parse_value`, which also covers its dispatch.
 */
#include "cli/command_line/value_parsers.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

// Every kind of refusal collapses to an empty optional here, so tests that care about the reason
// must look at the `ValueError` itself.
std::optional<std::uint64_t> issue(std::string_view word) {
    const ParsedValue parsed = parse_issue_number(word);
    if (const auto* value = std::get_if<Value>(&parsed)) return std::get<std::uint64_t>(*value);
    return std::nullopt;
}

// The cause is filled only for validation errors; the other kinds yield an empty string, distinct
// from "(accepted)".
std::string refusal(const ParsedValue& parsed) {
    const auto* error = std::get_if<ValueError>(&parsed);
    return error == nullptr ? "(accepted)" : error->cause;
}

TEST(IssueNumbers, DropLeadingHashesAndAcceptAPlus) {
    EXPECT_EQ(issue("12"), 12u);
    EXPECT_EQ(issue("#12"), 12u);
    EXPECT_EQ(issue("##12"), 12u);
    EXPECT_EQ(issue("+12"), 12u);
    EXPECT_EQ(issue("0"), 0u);
    // The largest unsigned 64-bit value; one more appears among the refusals below.
    EXPECT_EQ(issue("18446744073709551615"), 18446744073709551615u);
}

TEST(IssueNumbers, RefuseAnythingElseQuotingTheWordAsTyped) {
    // "#+" loses both its hash and its sign and ends up empty, while " 12" fails because blanks
    // are not trimmed.
    for (const char* word : {"#", "", "12a", "1.5", "18446744073709551616", " 12", "#+", "-1", "++1"}) {
        EXPECT_EQ(issue(word), std::nullopt) << word;
    }
    EXPECT_EQ(refusal(parse_issue_number("#12a")), "\"#12a\" is not an issue number");
    const ParsedValue not_text = parse_issue_number("1\xff");
    ASSERT_TRUE(std::holds_alternative<ValueError>(not_text));
    EXPECT_EQ(std::get<ValueError>(not_text).kind, ValueError::Kind::invalid_utf8);
}

TEST(Ports, AcceptTheWholeRangeAndExplainRefusals) {
    EXPECT_EQ(std::get<std::uint16_t>(std::get<Value>(parse_port("0"))), 0);
    EXPECT_EQ(std::get<std::uint16_t>(std::get<Value>(parse_port("65535"))), 65535);
    EXPECT_EQ(std::get<std::uint16_t>(std::get<Value>(parse_port("+80"))), 80);
    EXPECT_EQ(refusal(parse_port("65536")), "65536 is not in 0..=65535");
    EXPECT_EQ(refusal(parse_port("-1")), "-1 is not in 0..=65535");
    EXPECT_EQ(refusal(parse_port("80x")), "invalid digit found in string");
    EXPECT_EQ(refusal(parse_port("-")), "invalid digit found in string");
    EXPECT_EQ(refusal(parse_port("")), "cannot parse integer from empty string");
    // One past the signed maximum fails while reading digits, so the wording is that of integer
    // parsing, not of the port range.
    EXPECT_EQ(refusal(parse_port("9223372036854775808")), "number too large to fit in target type");
    EXPECT_EQ(refusal(parse_port("-9223372036854775809")), "number too small to fit in target type");
    // The signed minimum still parses, which is why it is the range check that refuses it.
    EXPECT_EQ(refusal(parse_port("-9223372036854775808")), "-9223372036854775808 is not in 0..=65535");
}

TEST(EnumeratedValues, MatchExactlyAndListWhatWouldDo) {
    EXPECT_EQ(std::get<OnOff>(std::get<Value>(parse_value(ValueKind::on_off, "on"))), OnOff::on);
    EXPECT_EQ(std::get<OnOff>(std::get<Value>(parse_value(ValueKind::on_off, "off"))), OnOff::off);
    for (const char* word : {"ON", "On", "1", "yes"}) {
        const ParsedValue parsed = parse_value(ValueKind::on_off, word);
        ASSERT_TRUE(std::holds_alternative<ValueError>(parsed)) << word;
        EXPECT_EQ(std::get<ValueError>(parsed).possible, (std::vector<std::string>{"on", "off"}));
    }
    // Printing and parsing index the same table, so each shell must come back as itself.
    for (const Shell shell : {Shell::bash, Shell::elvish, Shell::fish, Shell::powershell, Shell::zsh}) {
        const ParsedValue parsed = parse_value(ValueKind::shell, to_string(shell));
        EXPECT_EQ(std::get<Shell>(std::get<Value>(parsed)), shell);
    }
    EXPECT_TRUE(std::holds_alternative<ValueError>(parse_value(ValueKind::shell, "Bash")));
    EXPECT_EQ(std::get<std::string>(std::get<Value>(parse_value(ValueKind::channel, "beta"))), "beta");
    EXPECT_EQ(possible_values(ValueKind::channel), (std::vector<std::string>{"stable", "beta"}));
    // The channel, unlike the state, refuses bytes that are no text before comparing them.
    EXPECT_EQ(std::get<ValueError>(parse_value(ValueKind::channel, "b\xff")).kind,
              ValueError::Kind::invalid_utf8);
    EXPECT_EQ(std::get<ValueError>(parse_value(ValueKind::on_off, "o\xff")).kind,
              ValueError::Kind::not_possible);
}

TEST(PlainValues, TextMustBeUtf8AndPathsNeedNotBe) {
    EXPECT_TRUE(std::holds_alternative<ValueError>(parse_value(ValueKind::text, "a\xff")));
    const ParsedValue path = parse_value(ValueKind::path, "a\xff");
    ASSERT_TRUE(std::holds_alternative<Value>(path));
    // The byte that is not UTF-8 must survive unchanged in the path's native form.
    EXPECT_EQ(std::get<std::filesystem::path>(std::get<Value>(path)).native(), "a\xff");
}

}  // namespace
}  // namespace cli
