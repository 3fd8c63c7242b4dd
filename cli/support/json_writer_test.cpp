/*
 * Pins the exact text the JSON writer gives. One document is written in both styles and compared
 * whole, then single strings probe the escaping, and a writer driven by hand checks the number
 * overloads. The comparison is byte for byte, so a change in spacing, member order or escape case
 * shows up here.
 */
#include "cli/support/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cli {
namespace {

// The slash, 0x7f and the UTF-8 pair C3 A9 stand beside the escaped bytes to show that they pass
// unchanged.
const Json sample = Json::Object{
    {"name", "a\"b\\c/d\te\x01\x1f\x7f\xC3\xA9"},
    {"list", Json::Array{1, -2, 2.5, 210.0, true, nullptr}},
    {"empty", Json::Object{}},
    {"none", Json::Array{}},
    {"nested", Json::Object{{"x", Json::Array{Json::Object{{"y", false}}}}}},
};

TEST(JsonWriter, CompactFormHasNoWhiteSpace) {
    // The raw literal is broken off around \x7f\xC3\xA9 because a raw string would keep those
    // escapes as plain letters.
    EXPECT_EQ(write_json(sample),
              R"({"name":"a\"b\\c/d\te\u0001\u001f)"
              "\x7f\xC3\xA9"
              R"(","list":[1,-2,2.5,210.0,true,null],"empty":{},"none":[],"nested":{"x":[{"y":false}]}})");
}

TEST(JsonWriter, PrettyFormIndentsTwoBlanksALevel) {
    EXPECT_EQ(write_json(sample, JsonStyle::pretty),
              "{\n"
              "  \"name\": \"a\\\"b\\\\c/d\\te\\u0001\\u001f\x7f\xC3\xA9\",\n"
              "  \"list\": [\n"
              "    1,\n"
              "    -2,\n"
              "    2.5,\n"
              "    210.0,\n"
              "    true,\n"
              "    null\n"
              "  ],\n"
              "  \"empty\": {},\n"
              "  \"none\": [],\n"
              "  \"nested\": {\n"
              "    \"x\": [\n"
              "      {\n"
              "        \"y\": false\n"
              "      }\n"
              "    ]\n"
              "  }\n"
              "}");
    EXPECT_EQ(write_json(Json::Array{}, JsonStyle::pretty), "[]");
}

TEST(JsonWriter, EscapesEveryControlByteAndNothingElse) {
    std::string all;
    // Starts at 1: byte 0 is tried apart below, where an explicit length keeps it from ending the
    // string.
    for (int c = 1; c < 0x20; ++c) all.push_back(static_cast<char>(c));
    EXPECT_EQ(
        write_json(Json(all)),
        R"("\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e\u000f)"
        R"(\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f")");
    EXPECT_EQ(write_json(Json(std::string("\0", 1))), R"("\u0000")");
}

// The pretty form reaches terminals: C1 controls are escaped there too; the socket's compact form keeps
// them as UTF-8, and characters beside them (U+00A0, U+00E9) stay as they are.
TEST(JsonWriter, PrettyFormEscapesC1Controls) {
    const Json text(std::string("a\u0080\u009B[2J\u00A0\u00E9"));
    EXPECT_EQ(write_json(text, JsonStyle::pretty), "\"a\\u0080\\u009b[2J\u00A0\u00E9\"");
    EXPECT_EQ(write_json(text), "\"a\u0080\u009B[2J\u00A0\u00E9\"");
}

TEST(JsonWriter, WritesNonFiniteNumbersAsNull) {
    JsonWriter writer;
    // The narrow integers take the template overload: int32 -1 widens to int64, uint16 65535 to
    // uint64. The largest uint64 must keep all its digits, which a detour through double would
    // lose.
    writer.begin_array()
        .number(std::numeric_limits<double>::quiet_NaN())
        .number(std::numeric_limits<double>::infinity())
        .number(-std::numeric_limits<double>::infinity())
        .number(std::numeric_limits<std::uint64_t>::max())
        .number(std::numeric_limits<std::int64_t>::min())
        .number(std::int32_t{-1})
        .number(std::uint16_t{65535})
        .end_array();
    EXPECT_EQ(writer.text(), "[null,null,null,18446744073709551615,-9223372036854775808,-1,65535]");
}

}  // namespace
}  // namespace cli
