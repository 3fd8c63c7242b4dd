/*
 * Checks both directions of the number text: doubles spelled out in the JSON, debug and plain
 * forms, and text read back as doubles. Each table row runs through every function under test, so
 * the places where the forms part ways stand side by side. The last test covers what read_float
 * adds on top of read_double: one leading plus sign, and out-of-range text accepted as a value.
 */
#include "cli/support/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cli {
namespace {

TEST(NumberText, SpellsDoublesWithTheFewestDigitsThatReadBack) {
    struct Case {
        double value;
        std::string_view json, debug;
        // Owns its text, unlike the views beside it, because some expected values are joined at
        // run time and a view of such a temporary would dangle.
        std::string plain;
    };
    // The rows around 1e-5 and 1e16 sit on the switch to exponent form. 1e-5 is the digit 1 with
    // point -4: JSON still allows that and writes 0.00001, while the debug form stops at 1e-4 and
    // writes 1e-5. 1e16 has point 17, past the limit of 16, so both use the exponent, which is
    // point - 1 = 16.
    const Case cases[] = {
        {0.0, "0.0", "0.0", "0.0"},
        {-0.0, "-0.0", "-0.0", "-0.0"},
        {210.0, "210.0", "210.0", "210.0"},
        {0.1, "0.1", "0.1", "0.1"},
        {-2.5, "-2.5", "-2.5", "-2.5"},
        {1.0 / 3.0, "0.3333333333333333", "0.3333333333333333", "0.3333333333333333"},
        {1e15, "1000000000000000.0", "1000000000000000.0", "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0", "9999999999999998.0", "9999999999999998.0"},
        {1e16, "1e16", "1e16", "10000000000000000.0"},
        {1.5e17, "1.5e17", "1.5e17", "150000000000000000.0"},
        {1e-4, "0.0001", "0.0001", "0.0001"},
        {1e-5, "0.00001", "1e-5", "0.00001"},
        {1.5e-7, "1.5e-7", "1.5e-7", "0.00000015"},
        {1e300, "1e300", "1e300", "1" + std::string(300, '0') + ".0"},
        {123456.789, "123456.789", "123456.789", "123456.789"},
        {std::numeric_limits<double>::denorm_min(), "5e-324", "5e-324", "0." + std::string(323, '0') + "5"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308", "1.7976931348623157e308",
         "17976931348623157" + std::string(292, '0') + ".0"},
        {std::numeric_limits<double>::quiet_NaN(), "null", "NaN", "NaN"},
        {-std::numeric_limits<double>::infinity(), "null", "-inf", "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_number_text(c.value), c.json) << c.json;
        EXPECT_EQ(debug_float_text(c.value), c.debug) << c.json;
        EXPECT_EQ(plain_float_text(c.value), c.plain) << c.json;
    }
}

TEST(NumberText, ReadsADoubleAsFromCharsDoes) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string_view text;
        std::errc error;
        double value;
    };
    const Case cases[] = {
        {"0", {}, 0.0},
        {"-2.5", {}, -2.5},
        {"1.", {}, 1.0},
        {".5", {}, 0.5},
        {"1e3", {}, 1000.0},
        {"1E-2", {}, 0.01},
        {"0.1", {}, 0.1},
        {"INF", {}, inf},
        {"-infinity", {}, -inf},
        {"4.9406564584124654e-324", {}, std::numeric_limits<double>::denorm_min()},
        {"1e400", std::errc::result_out_of_range, inf},
        {"-1e400", std::errc::result_out_of_range, -inf},
        {"1e-400", std::errc::result_out_of_range, 0.0},
        {"", std::errc::invalid_argument, 7.0},
        {"-", std::errc::invalid_argument, 7.0},
        {"+1", std::errc::invalid_argument, 7.0},
        {" 1", std::errc::invalid_argument, 7.0},
        {"1 ", std::errc::invalid_argument, 7.0},
        {"0x10", std::errc::invalid_argument, 7.0},
        {"-0X1p3", std::errc::invalid_argument, 7.0},
        {"1e", std::errc::invalid_argument, 7.0},
        {"1.5.2", std::errc::invalid_argument, 7.0},
        {"e5", std::errc::invalid_argument, 7.0},
    };
    for (const auto& c : cases) {
        // A value no row expects from a successful read: finding 7.0 afterwards shows that invalid
        // text leaves the output untouched.
        double value = 7.0;
        EXPECT_EQ(read_double(c.text, value), c.error) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // Kept out of the table because NaN compares unequal even to itself.
    double nan = 0;
    EXPECT_EQ(read_double("nan", nan), std::errc());
    EXPECT_TRUE(std::isnan(nan));
}

TEST(NumberText, ReadsFloatsTypedOnTheCommandLine) {
    EXPECT_EQ(read_float("+2.5"), 2.5);
    EXPECT_EQ(read_float("-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(read_float("1e-400"), 0.0);
    // Only one sign is taken, so a second one after the plus is refused.
    EXPECT_EQ(read_float("+-1"), std::nullopt);
    EXPECT_EQ(read_float("++1"), std::nullopt);
    EXPECT_EQ(read_float("2 kB"), std::nullopt);
}

}  // namespace
}  // namespace cli
