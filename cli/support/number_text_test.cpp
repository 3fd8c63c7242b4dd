#include "cli/support/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace cli {
namespace {

TEST(NumberText, SpellsDoublesWithTheFewestDigitsThatReadBack) {
    struct Case {
        double value;
        std::string_view json, debug;
        std::string plain;
    };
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
        {std::numeric_limits<double>::quiet_NaN(), "null", "NaN", "NaN"},
        {-std::numeric_limits<double>::infinity(), "null", "-inf", "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_number_text(c.value), c.json) << c.json;
        EXPECT_EQ(debug_float_text(c.value), c.debug) << c.json;
        EXPECT_EQ(plain_float_text(c.value), c.plain) << c.json;
    }
}

}  // namespace
}  // namespace cli
