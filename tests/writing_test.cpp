#include "case_name.h"
#include "float_bits.h"
#include "float_to_fixed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

struct fixed_case {
    float value;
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
    EXPECT_STREQ(float_to_fixed(c.value, c.decimals).text, c.text) << "value " << c.value;
}

const float infinity = std::numeric_limits<float>::infinity();

// Every value is exact in binary unless noted; the text is its rounding.
INSTANTIATE_TEST_SUITE_P(
    Ties, WritingTest,
    testing::Values(fixed_case{16.25f, 1, "16.2"}, fixed_case{3.75f, 1, "3.8"},
                    fixed_case{0.25f, 1, "0.2"}, fixed_case{0.125f, 2, "0.12"},
                    fixed_case{0.375f, 2, "0.38"}, fixed_case{32.5f, 2, "32.50"},
                    // Ties far from the point, where the shifted value is near 2^23 * 10.
                    fixed_case{1048575.25f, 1, "1048575.2"},
                    fixed_case{1048575.75f, 1, "1048575.8"}),
    value_and_decimals);

// 2^23 - 1/2, the largest float with a fraction: nothing to round, with one
// decimal or two, though the scaled value passes 2^24.
INSTANTIATE_TEST_SUITE_P(Exact, WritingTest,
                         testing::Values(fixed_case{8388607.5f, 1, "8388607.5"},
                                         fixed_case{8388607.5f, 2, "8388607.50"}),
                         value_and_decimals);

// Decimal literals that are not exact: the binary value decides, not the digits.
INSTANTIATE_TEST_SUITE_P(NotTies, WritingTest,
                         testing::Values(fixed_case{0.35f, 1, "0.3"},  // 0.34999999403...
                                         fixed_case{0.45f, 1, "0.4"},  // 0.44999998807...
                                         fixed_case{0.05f, 1, "0.1"},  // 0.05000000074...
                                         fixed_case{float_from_bits(0x41839510), 2, "16.45"},
                                         fixed_case{float_from_bits(0x4183D4A9), 2,
                                                    "16.48"},  // 14.2's height
                                         fixed_case{float_from_bits(0x4183D4A9), 1, "16.5"}),
                         value_and_decimals);

// The subnormals and the smallest normal float round to zero, keeping their sign.
INSTANTIATE_TEST_SUITE_P(Signs, WritingTest,
                         testing::Values(fixed_case{-16.25f, 1, "-16.2"},
                                         fixed_case{-0.0f, 1, "-0.0"},
                                         fixed_case{-0.01f, 1, "-0.0"}, fixed_case{0.0f, 2, "0.00"},
                                         fixed_case{float_from_bits(0x00000001), 2, "0.00"},
                                         fixed_case{float_from_bits(0x807FFFFF), 2, "-0.00"},
                                         fixed_case{float_from_bits(0x00800000), 1, "0.0"}),
                         value_and_decimals);

INSTANTIATE_TEST_SUITE_P(
    EighteenDigits, WritingTest,
    testing::Values(
        // 9223372036854775808: the nineteenth digit rounds the eighteenth up.
        fixed_case{9223372036854775808.0f, 1, "9223372036854775810.0"},
        // 18446744073709551616: ... and here down.
        fixed_case{18446744073709551616.0f, 2, "18446744073709551600.00"},
        // The largest float: 39 digits before the point.
        fixed_case{float_from_bits(0x7F7FFFFF), 1, "340282346638528860000000000000000000000.0"},
        // 1702143218294999996552...: the carry runs through five nines.
        fixed_case{float_from_bits(0x7F000E16), 1, "170214321829500000000000000000000000000.0"}),
    value_and_decimals);

INSTANTIATE_TEST_SUITE_P(NotFinite, WritingTest,
                         testing::Values(fixed_case{infinity, 1, "+INF"},
                                         fixed_case{-infinity, 2, "-INF"}),
                         value_and_decimals);

}  // namespace
