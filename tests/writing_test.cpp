#include "case_name.h"
#include "double_to_fixed.h"
#include "float_bits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>

namespace {

double widened(std::uint32_t bits)
{
    return static_cast<double>(float_from_bits(bits));
}

struct fixed_case {
    double value;
    int decimals;
    const char *text;
};

class WritingTest : public testing::TestWithParam<fixed_case> {};

std::string value_and_decimals(const testing::TestParamInfo<fixed_case> &info)
{
    return value_name(info.param.value) + "_with_" + std::to_string(info.param.decimals);
}

TEST_P(WritingTest, WritesFixedNotation)
{
    const fixed_case &c = GetParam();
    EXPECT_STREQ(double_to_fixed(c.value, c.decimals).text, c.text) << "value " << c.value;
}

const double infinity = std::numeric_limits<double>::infinity();

// Every value is exact in binary unless noted; the text is its rounding.
INSTANTIATE_TEST_SUITE_P(
    Ties, WritingTest,
    testing::Values(fixed_case{16.25, 1, "16.2"}, fixed_case{3.75, 1, "3.8"},
                    fixed_case{0.25, 1, "0.2"}, fixed_case{0.125, 2, "0.12"},
                    fixed_case{0.375, 2, "0.38"}, fixed_case{32.5, 2, "32.50"},
                    // Ties far from the point, where the shifted value is near 2^52 * 10.
                    fixed_case{2251799813685247.25, 1, "2251799813685247.2"},
                    fixed_case{2251799813685247.75, 1, "2251799813685247.8"}),
    value_and_decimals);

// 2^52 - 1/2, the largest double with a fraction: nothing to round, with
// one decimal or two, though the scaled value passes 2^52.
INSTANTIATE_TEST_SUITE_P(Exact, WritingTest,
                         testing::Values(fixed_case{4503599627370495.5, 1, "4503599627370495.5"},
                                         fixed_case{4503599627370495.5, 2, "4503599627370495.50"}),
                         value_and_decimals);

// Decimal literals that are not exact: the binary value decides, not the digits.
INSTANTIATE_TEST_SUITE_P(NotTies, WritingTest,
                         testing::Values(fixed_case{0.35, 1, "0.3"},  // 0.34999999999999997779...
                                         fixed_case{0.45, 1, "0.5"},  // 0.45000000000000001110...
                                         fixed_case{0.05, 1, "0.1"},  // 0.05000000000000000277...
                                         fixed_case{widened(0x41839510), 2, "16.45"},
                                         fixed_case{widened(0x4183D4A9), 2,
                                                    "16.48"},  // 14.2's height
                                         fixed_case{widened(0x4183D4A9), 1, "16.5"}),
                         value_and_decimals);

INSTANTIATE_TEST_SUITE_P(Signs, WritingTest,
                         testing::Values(fixed_case{-16.25, 1, "-16.2"},
                                         fixed_case{-0.0, 1, "-0.0"}, fixed_case{-0.01, 1, "-0.0"},
                                         fixed_case{0.0, 2, "0.00"},
                                         fixed_case{double_from_bits(1), 2, "0.00"},
                                         fixed_case{-double_from_bits(1), 2, "-0.00"}),
                         value_and_decimals);

INSTANTIATE_TEST_SUITE_P(
    EighteenDigits, WritingTest,
    testing::Values(fixed_case{1e18, 1, "1000000000000000000.0"},
                    // 9223372036854775808: the nineteenth digit rounds the eighteenth up.
                    fixed_case{9223372036854775808.0, 1, "9223372036854775810.0"},
                    // 18446744073709551616: ... and here down.
                    fixed_case{18446744073709551616.0, 2, "18446744073709551600.00"},
                    fixed_case{widened(0x7F7FFFFF), 1,
                               "340282346638528860000000000000000000000.0"}),
    value_and_decimals);

TEST(WritingLimitsTest, LargestDoubleHasEighteenSignificantDigits)
{
    // 1.7976931348623157081...e308: 309 digits before the point.
    EXPECT_EQ(std::string(double_to_fixed(DBL_MAX, 2).text),
              "179769313486231571" + std::string(291, '0') + ".00");
}

TEST(WritingLimitsTest, RoundingTheEighteenthDigitCarriesLeftwards)
{
    // 2e98 is held as 1999999999999999995380...: the carry runs through
    // seventeen nines into the first digit.
    EXPECT_EQ(std::string(double_to_fixed(2e98, 2).text), "2" + std::string(98, '0') + ".00");
    // 1e153 is held as 9999999999999999997334...: all eighteen are nines, and
    // the carry makes a new leading digit.
    EXPECT_EQ(std::string(double_to_fixed(1e153, 1).text), "1" + std::string(153, '0') + ".0");
}

INSTANTIATE_TEST_SUITE_P(
    NotFinite, WritingTest,
    testing::Values(fixed_case{infinity, 1, "+INF"}, fixed_case{-infinity, 2, "-INF"},
                    fixed_case{std::numeric_limits<double>::quiet_NaN(), 1, "+NAN"}),
    value_and_decimals);

}  // namespace
