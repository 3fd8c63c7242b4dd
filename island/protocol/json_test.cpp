/*
 * Checks dynamic JSON values from construction through writing, reading back, comparing, hashing
 * and editing. Many checks pass a value through write and decode and compare it with JSON's own
 * equality, so they depend on an integer and a double of the same value being equal. Expected text
 * is compared where equality would hide a difference, such as the form of a number or the order of
 * keys. The last test replays random edits on an object and on a std::map side by side.
 */
#include "island/protocol/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <unordered_set>

#include "island/protocol/reader.h"
#include "island/protocol/writer.h"

namespace island {
namespace {

// These values all go in as doubles, so the integer form of a number plays no part in the writing.
// The pair 999999999999999 and 1e15 stands on either side of the limit where digits give way to an
// exponent.
TEST(JSONTest, NumbersAreWrittenAsIntegersOnlyWhenIntegralAndBelowTenToTheFifteen) {
    struct Case {
        double number;
        const char* text;
    };
    for (auto [number, text] : {
             Case{1, "1"},
             Case{-1, "-1"},
             Case{0, "0"},
             Case{-0.0, "0"},
             Case{1.5, "1.5"},
             Case{-2.5, "-2.5"},
             Case{0.1, "0.1"},
             Case{999999999999999, "999999999999999"},
             Case{-999999999999999, "-999999999999999"},
             Case{1e15, "1e+15"},
             Case{-1e15, "-1e+15"},
             Case{1e300, "1e+300"},
             Case{2.5e19, "2.5e+19"},  // not 25000000000000000000, which reads as an oversized integer
             Case{123456789012345678.0, "1.2345678901234568e+17"},
             Case{1e-7, "1e-07"},
         }) {
        // Text such as "1" reads back as an integer while the original is a double; the round trip
        // below holds because equality crosses the two forms.
        EXPECT_EQ(JSON(number).write(), text) << number;
        // What is written reads back to the same number.
        EXPECT_EQ(decode<JSON>(JSON(number).write()), JSON(number)) << text;
    }
}

// Integers read from the wire, and integers a caller passes, are written back digit for digit: a transcript
// cursor above 2^53 or a time in microseconds must reach the server as it came.
TEST(JSONTest, IntegersAreWrittenBackExactlyWhateverTheirSize) {
    // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, and the last
    // two texts are the ends of the signed 64-bit range. The array form checks that nesting does
    // not change how a number is held.
    for (const char* text :
         {"0", "-7", "999999999999999", "1000000000000000", "1700000000000000", "9007199254740993",
          "-9007199254740993", "9223372036854775807", "-9223372036854775808"}) {
        EXPECT_EQ(decode<JSON>(text).write(), text);
        EXPECT_EQ(decode<JSON>(std::string("[") + text + "]").write(), std::string("[") + text + "]");
    }
    const std::int64_t cursor = 9007199254740993;
    EXPECT_EQ(JSON(JSON::Object{{"before", cursor}}).write(), R"({"before":9007199254740993})");
    // Beyond 64 signed bits the number can only be held as a double.
    EXPECT_EQ(decode<JSON>("18446744073709551615").write(), "1.8446744073709552e+19");
}

TEST(JSONTest, IntegersAndDoublesCompareAndHashByTheirExactValue) {
    // 2^53 fits a double exactly, so the two forms must be equal and must also share a hash.
    EXPECT_EQ(JSON(9007199254740992), JSON(9007199254740992.0));
    EXPECT_EQ(hashValue(JSON(9007199254740992)), hashValue(JSON(9007199254740992.0)));
    EXPECT_NE(JSON(9007199254740993), JSON(9007199254740992.0));  // the double rounds; the integer does not
    EXPECT_NE(JSON(9007199254740993), JSON(9007199254740992));
    EXPECT_EQ(decode<JSON>("5"), decode<JSON>("5.0"));
    EXPECT_EQ(hashValue(decode<JSON>("5")), hashValue(decode<JSON>("5.0")));
    EXPECT_EQ(JSON(std::numeric_limits<std::int64_t>::max()), JSON(std::numeric_limits<std::int64_t>::max()));
    // Converted to a double, the largest integer rounds up to 2^63, so comparing the two as
    // doubles would call them equal.
    EXPECT_NE(JSON(std::numeric_limits<std::int64_t>::max()), JSON(9223372036854775808.0));
    EXPECT_EQ(JSON(7).ifNumber(), 7.0);
    // A double is not offered as an integer; ifNumber is the accessor that takes both forms.
    EXPECT_EQ(JSON(7.5).ifInteger(), nullptr);
}

TEST(JSONTest, ArgumentsWriteIntegersWithoutFraction) {
    JSON args = JSON::Object{{"turns", 1}, {"ratio", 1.5}};
    // Entries are sorted by key when the object is built, so "ratio" is written before "turns"
    // although it was given second.
    EXPECT_EQ(args.write(), R"({"ratio":1.5,"turns":1})");
}

TEST(JSONTest, NonFiniteNumbersCannotBeWritten) {
    for (double number : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(JSON(number).write(), EncodeError);
        // One bad number deep inside makes the whole write throw; no partial text is returned.
        EXPECT_THROW(JSON(JSON::Array{1, number}).write(), EncodeError);
        // message catches that exception and gives an empty text, so callers showing it to a user
        // need no handler.
        EXPECT_EQ(JSON(JSON::Object{{"x", number}}).message(), "");
    }
}

TEST(JSONTest, StringsAreEscapedAndInvalidUtf8IsReplaced) {
    EXPECT_EQ(JSON("a\"b\\c\n\t\x01/é").write(), R"("a\"b\\c\n\t\u0001/é")");
    // The byte FF can't occur in UTF-8, so it becomes U+FFFD, the three bytes EF BF BD.
    EXPECT_EQ(JSON(std::string("ok\xff")).write(), "\"ok\xEF\xBF\xBD\"");
    // Escaped text reads back to the original.
    std::string tricky = "line\r\nquote\" back\\ ctl\x1f emoji \xF0\x9F\x98\x80";
    EXPECT_EQ(decode<JSON>(JSON(tricky).write()), JSON(tricky));
}

// Long text is scanned in blocks; an escape at any offset, including across a block's edge, must still be
// written and read back exactly.
TEST(JSONTest, LongStringsEscapeEveryCharacterWhereverItStands) {
    for (char special : {'"', '\\', '\n', '\x01', '\x1f', '\t'}) {
        // Offset 35 puts the special character just after the last 'a'. The two-byte é near the
        // end checks that text beyond ASCII survives next to an escape.
        for (std::size_t at = 0; at <= 35; ++at) {
            std::string text = std::string(35, 'a') + " caf\xC3\xA9";
            text.insert(at, 1, special);
            const std::string written = JSON(text).write();
            EXPECT_EQ(decode<std::string>(written), text) << int(special) << " at " << at;
        }
    }
    // 65536 characters with nothing to escape must gain the two quotes and nothing else.
    const std::string plain(1 << 16, 'x');
    EXPECT_EQ(JSON(plain).write(), '"' + plain + '"');
}

TEST(JSONTest, ReadsEachKindOfValue) {
    EXPECT_EQ(decode<JSON>("true"), JSON(true));
    EXPECT_EQ(decode<JSON>("1"), JSON(1));
    EXPECT_EQ(decode<JSON>("\"1\""), JSON("1"));
    EXPECT_EQ(decode<JSON>("null"), JSON());
    EXPECT_EQ(decode<JSON>(R"([1, "a", null])"), JSON(JSON::Array{1, "a", nullptr}));
    EXPECT_EQ(decode<JSON>("{}"), JSON(JSON::Object{}));
    // The exponent makes this a double, -25.0, which still equals the integer -25.
    EXPECT_EQ(decode<JSON>("-0.25e2"), JSON(-25));
    EXPECT_EQ(decode<JSON>("18446744073709551615"), JSON(18446744073709551615.0));
    EXPECT_EQ(decode<JSON>(R"({"a": {"b": [false]}})"),
              JSON(JSON::Object{{"a", JSON::Object{{"b", JSON::Array{false}}}}}));
    // Cut-off text, empty text and anything left after a complete value are all errors.
    EXPECT_THROW(decode<JSON>("{"), DecodeError);
    EXPECT_THROW(decode<JSON>(""), DecodeError);
    EXPECT_THROW(decode<JSON>("[1] 2"), DecodeError);
}

TEST(JSONTest, EqualityIsStructural) {
    EXPECT_EQ(JSON(0), JSON(-0.0));
    EXPECT_EQ(JSON(3), JSON(3.0));
    // Only the two number forms compare across types; a boolean, a string or null never equals a
    // number.
    EXPECT_NE(JSON(1), JSON(true));
    EXPECT_NE(JSON("1"), JSON(1));
    EXPECT_NE(JSON(), JSON(false));
    EXPECT_NE(JSON(JSON::Array{1, 2}), JSON(JSON::Array{2, 1}));
    EXPECT_EQ(decode<JSON>(R"({"a":1,"b":2})"), decode<JSON>(R"({"b":2,"a":1})"));
    // A key holding null is different from a key that is missing.
    EXPECT_NE(decode<JSON>(R"({"a":1})"), decode<JSON>(R"({"a":1,"b":null})"));
}

TEST(JSONTest, EqualValuesHashAlike) {
    EXPECT_EQ(hashValue(JSON(0)), hashValue(JSON(-0.0)));
    // The two texts differ in key order and in 1 against 1.0, neither of which may reach the hash.
    EXPECT_EQ(hashValue(decode<JSON>(R"({"a":[1,{"c":null}],"b":"x"})")),
              hashValue(decode<JSON>(R"({"b":"x","a":[1.0,{"c":null}]})")));
    std::unordered_set<JSON> set{JSON(1), JSON("1"),           JSON(true),
                                 JSON(),  JSON(JSON::Array{}), JSON(JSON::Object{})};
    EXPECT_EQ(set.size(), 6u);
    // The set holds the integer 1, so finding 1.0 needs the hash and the equality to agree.
    EXPECT_TRUE(set.contains(JSON(1.0)));
    EXPECT_FALSE(set.contains(JSON(2)));
}

TEST(JSONTest, MessageIsTheTextItselfOrCompactJson) {
    // A string on its own comes out without quotes; inside an array, as in the last check, it
    // keeps them.
    EXPECT_EQ(JSON("wrong token").message(), "wrong token");
    EXPECT_EQ(JSON(3).message(), "3");
    EXPECT_EQ(JSON().message(), "null");
    EXPECT_EQ(JSON(JSON::Object{{"code", 5}}).message(), R"({"code":5})");
    EXPECT_EQ(JSON(JSON::Array{"a", true}).message(), R"(["a",true])");
}

// Objects read in any key order, with keys repeated, hold each key once with its first value, in key order
// (short objects are sorted one way, long ones another).
TEST(JSONObjectTest, ReadObjectsKeepEachKeyOnceInKeyOrder) {
    // This object has 22 entries, 20 letters and two repeats, which is past the 16 that JSONObject
    // sorts in place.
    std::string longObject = "{";
    std::string longSorted = "{";
    // Keys go in backwards, from t to a, each with its character code as value: 116 for t, 97 for
    // a.
    for (char key = 't'; key >= 'a'; --key)
        longObject += std::string("\"") + key + "\":" + std::to_string(key) + ',';
    // These repeats come last, so j must keep 106 and a must keep 97. They also complete the text
    // after the loop's trailing comma.
    longObject += R"("j":0,"a":1})";
    for (char key = 'a'; key <= 't'; ++key) {
        longSorted += std::string(key == 'a' ? "" : ",") + '"' + key + "\":" + std::to_string(key);
    }
    longSorted += '}';
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {R"({"b":1,"a":2,"b":3})", R"({"a":2,"b":1})"},
        {R"({"new_string":"x","file_path":"/a","old_string":"y"})",
         R"({"file_path":"/a","new_string":"x","old_string":"y"})"},
        {R"({"a":1,"a":2,"a":3})", R"({"a":1})"},
        {R"({"ab":1,"a":2,"":3})", R"({"":3,"a":2,"ab":1})"},
        {R"({"o":{"z":1,"y":{"x":2,"w":3}}})", R"({"o":{"y":{"w":3,"x":2},"z":1}})"},
        {longObject, longSorted},
    };
    for (const auto& c : cases) EXPECT_EQ(decode<JSON>(c.text).write(), c.written) << c.text;
    // An object built in code follows the same rule as one read from text: k keeps 1, not 3.
    EXPECT_EQ(JSON(JSON::Object{{"k", 1}, {"j", 2}, {"k", 3}}).write(), R"({"j":2,"k":1})");
}

// Every edit leaves the object as a std::map given the same edits would be.
TEST(JSONObjectTest, EditsAgreeWithAMap) {
    // The fixed seed lets a failing step be reproduced.
    std::mt19937 random(7);
    JSON::Object object;
    std::map<std::string, JSON, std::less<>> model;
    auto pick = [&](int below) { return int(random() % unsigned(below)); };
    for (int step = 0; step < 2000; ++step) {
        // A key is zero to two copies of one letter from a to f, which gives only 13 keys, so
        // edits often meet a key that is already there.
        const std::string key(std::size_t(pick(3)), char('a' + pick(6)));
        // The step number makes each value new, so an edit that wrongly keeps or replaces a value
        // shows up.
        const JSON value = pick(2) ? JSON(step) : JSON(std::to_string(step));
        switch (pick(6)) {
            case 0:
                // The flag says whether the entry went in; it is false when the key was there, and
                // then the old value must stay.
                EXPECT_EQ(object.insert({key, value}).second, model.insert({key, value}).second);
                break;
            case 1:
                EXPECT_EQ(object.try_emplace(key, value).second, model.try_emplace(key, value).second);
                break;
            case 2:
                EXPECT_EQ(object.insert_or_assign(key, value).second,
                          model.insert_or_assign(key, value).second);
                break;
            case 3:
                EXPECT_EQ(object.erase(key), model.erase(key));
                break;
            case 4:
                object[key] = value;
                model[key] = value;
                break;
            default:
                EXPECT_EQ(object.contains(key), model.contains(key));
                if (model.contains(key)) EXPECT_EQ(object.at(key), model.at(key));
                if (!model.contains(key)) EXPECT_THROW(object.at(key), std::out_of_range);
                break;
        }
        // The map's keys are const, so the two pair types differ and are compared member by
        // member.
        const auto same = [](const auto& a, const auto& b) {
            return a.first == b.first && a.second == b.second;
        };
        // Passing both ends makes a difference in length fail too. The assertion stops at the
        // first differing step, since later ones would only repeat the damage.
        ASSERT_TRUE(std::equal(object.begin(), object.end(), model.begin(), model.end(), same))
            << "step " << step;
    }
}

}  // namespace
}  // namespace island
