/*
 * These tests fix the values the reader produces and the exact text of its errors, including line
 * and column. Most go through `parse_json`, so the objects they expect are in sorted order; one
 * steps through an object by hand to see the members as they were written. Since columns count
 * bytes, each expected position can be checked by counting along the input.
 */
#include "cli/support/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace cli {
namespace {

// Success gives a text that matches no expected message, so input that is wrongly accepted shows
// up as a plain mismatch. Exceptions of other types are not caught and fail the test.
std::string error_of(std::string_view text) {
    try {
        parse_json(text);
    } catch (const JsonError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(JsonReader, ReadsEveryKindOfValue) {
    auto value = parse_json(R"( {"n":null,"t":true,"f":false,"s":"x","a":[1,-2,2.5],"o":{}} )");
    // Objects compare as ordered lists, so the members must be written in key order here, not in
    // the order of the text. Json(1) is stored unsigned and Json(-2) signed, just as the reader
    // stores them.
    EXPECT_EQ(value, Json(Json::Object{{"a", Json::Array{1, -2, 2.5}},
                                       {"f", false},
                                       {"n", nullptr},
                                       {"o", Json::Object{}},
                                       {"s", "x"},
                                       {"t", true}}));
}

TEST(JsonReader, KeepsTheFormOfEachNumber) {
    struct Case {
        std::string_view text;
        Json expected;
    };
    // The pairs sit on the edges: the largest unsigned value and the next one up, the smallest
    // signed value and the next one down. One step past either edge turns the number into a
    // double.
    const Case cases[] = {
        {"0", Json(std::uint64_t{0})},
        {"18446744073709551615", Json(std::numeric_limits<std::uint64_t>::max())},
        {"18446744073709551616", Json(18446744073709551616.0)},
        {"-9223372036854775808", Json(std::numeric_limits<std::int64_t>::min())},
        {"-9223372036854775809", Json(-9223372036854775809.0)},
        {"-0", Json(-0.0)},
        {"2.0", Json(2.0)},
        {"1e2", Json(100.0)},
        {"1E+2", Json(100.0)},
        {"-1.5e-3", Json(-0.0015)},
        {"1e-400", Json(0.0)},
    };
    for (const auto& c : cases) {
        auto value = parse_json(c.text);
        // Comparing the alternative first makes a failure say that the kind of number is wrong,
        // and not just its value.
        EXPECT_EQ(value.value().index(), c.expected.value().index()) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
    // -0.0 equals 0.0, so the comparison above cannot see a lost sign.
    EXPECT_TRUE(std::signbit(*parse_json("-0").get_if<double>()));
}

TEST(JsonReader, UndoesStringEscapes) {
    EXPECT_EQ(parse_json(R"("a\"b\\c\/d\b\f\n\r\t")"), Json("a\"b\\c/d\b\f\n\r\t"));
    // Covers two, three and four bytes of UTF-8, with hex digits in both cases; the last two
    // escapes form one character, U+1F600.
    EXPECT_EQ(parse_json(R"("\u00e9\u20AC\ud83d\ude00")"), Json("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
    EXPECT_EQ(parse_json("\"caf\xC3\xA9\""), Json("caf\xC3\xA9"));
}

TEST(JsonReader, MapViewSortsKeysAndKeepsTheLastOfRepeatedOnes) {
    // The outer b appears twice and keeps 3, and the inner object is sorted as well.
    auto value = parse_json(R"({"b":1,"a":{"z":1,"y":2},"b":3})");
    EXPECT_EQ(value, Json(Json::Object{{"a", Json::Object{{"y", 2}, {"z", 1}}}, {"b", 3}}));
}

TEST(JsonReader, StepsThroughAnObjectKeepingRepeatedKeysInOrder) {
    JsonReader reader(R"( {"b":1,"a":[2],"b":3} )");
    reader.begin_object();
    std::vector<std::string> keys;
    while (auto key = reader.next_key()) {
        keys.push_back(*key);
        // The value is dropped, but it must be read: the next key can only be found once the
        // reader stands behind it.
        reader.read_value();
    }
    reader.expect_end();
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b"}));
}

TEST(JsonReader, NamesTheProblemAndWhereItStopped) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // At the end of the text the column is the length of the last line, as in "{" with column 1,
    // because there is no offending byte to point at. Otherwise it is the byte that was refused:
    // the x in "  x" is the third. The last case shows that the column starts again after a line
    // break.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  x", "expected value at line 1 column 3"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {R"({"a")", "EOF while parsing an object at line 1 column 4"},
        {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"+1", "expected value at line 1 column 1"},
        {"1.e3", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e400", "number out of range at line 1 column 5"},
        {R"("abc)", "EOF while parsing a string at line 1 column 4"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {R"("\u12g4")", "invalid escape at line 1 column 6"},
        {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
        {R"("\ud800x")", "unexpected end of hex escape at line 1 column 8"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"[\n1\n,]", "trailing comma at line 3 column 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

TEST(JsonReader, RefusesNestingOf128Levels) {
    // nested(2) is "[[]]"; the brackets balance, so depth is the only thing that can be refused.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(parse_json(nested(127)));
    EXPECT_EQ(error_of(nested(128)), "recursion limit exceeded at line 1 column 128");
    // The object is one level and its first five bytes come before the arrays, so the 127th
    // bracket is level 128 and stands at column 5 + 127 = 132.
    EXPECT_EQ(error_of(R"({"a":)" + nested(127) + "}"), "recursion limit exceeded at line 1 column 132");
    // The budget is given back when a container closes: siblings do not add up.
    EXPECT_NO_THROW(parse_json("[" + nested(126) + "," + nested(126) + "]"));
}

}  // namespace
}  // namespace cli
