#include "case_name.h"
#include "dimensions.h"
#include "float_bits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

struct dimensions_case {
    float frequency;
    double halfwave;
    double quarterwave;
    double radials;
};

class DimensionsTest : public testing::TestWithParam<dimensions_case> {};

std::string frequency_name(const testing::TestParamInfo<dimensions_case> &info)
{
    return value_name(info.param.frequency);
}

TEST_P(DimensionsTest, GivesSinglePrecisionLengths)
{
    const dimensions_case &c = GetParam();
    const dimensions_or_fault computed = compute_dimensions(c.frequency);
    ASSERT_EQ(computed.raised, fault::none);
    const dimensions &result = computed.lengths;
    // Each expected value is the exact value of a float, so == is right.
    EXPECT_EQ(static_cast<double>(result.halfwave), c.halfwave);
    EXPECT_EQ(static_cast<double>(result.quarterwave), c.quarterwave);
    EXPECT_EQ(static_cast<double>(result.radials), c.radials);
}

INSTANTIATE_TEST_SUITE_P(
    Frequencies, DimensionsTest,
    testing::Values(
        // 14.2 is held as 14.19999980926513671875.
        dimensions_case{14.2f, 32.9577484130859375, 16.47887420654296875, 8.239437103271484375},
        dimensions_case{7.2f, 65.0, 32.5, 16.25}, dimensions_case{936.0f, 0.5, 0.25, 0.125},
        dimensions_case{0.5f, 936.0, 468.0, 234.0}, dimensions_case{-7.2f, -65.0, -32.5, -16.25},
        // The smallest frequency whose half wave is still finite.
        dimensions_case{float_from_bits(0x03EA0001), static_cast<double>(FLT_MAX),
                        static_cast<double>(FLT_MAX) / 2, static_cast<double>(FLT_MAX) / 4},
        // 1e-30 is no fault: the half wave is about 4.68e32.
        dimensions_case{1e-30f, 467999982259234888802392302682112.0,
                        233999991129617444401196151341056.0, 116999995564808722200598075670528.0}),
    frequency_name);

TEST(DimensionsLimitsTest, InfiniteFrequencyGivesZerosOfItsSign)
{
    const float infinity = std::numeric_limits<float>::infinity();
    for (const float frequency : {infinity, -infinity}) {
        const dimensions_or_fault computed = compute_dimensions(frequency);
        ASSERT_EQ(computed.raised, fault::none);
        const dimensions &result = computed.lengths;
        for (const float length : {result.halfwave, result.quarterwave, result.radials}) {
            EXPECT_EQ(length, 0.0f);
            EXPECT_EQ(std::signbit(length), std::signbit(frequency));
        }
    }
}

// 468 / f overflows once the quotient reaches 2^128 - 2^103, the midpoint
// above the largest float: 0x03EA0000 (about 1.3753284e-36) is the largest
// frequency for which it does, 0x03EA0001 gives the largest float.
TEST(DimensionsLimitsTest, FaultsExactlyWhereTheDivisionFaults)
{
    struct fault_case {
        float frequency;
        fault raised;
    };
    const fault_case cases[] = {
        {0.0f, fault::divide_by_zero},
        {-0.0f, fault::divide_by_zero},
        {1e-37f, fault::overflow},
        {-1e-37f, fault::overflow},
        {float_from_bits(0x00000001), fault::overflow},  // smallest subnormal
        {std::numeric_limits<float>::min(), fault::overflow},
        {float_from_bits(0x03EA0000), fault::overflow},
        {float_from_bits(0x03EA0001), fault::none},
        {-float_from_bits(0x03EA0001), fault::none},
        {-float_from_bits(0x03EA0000), fault::overflow},
    };
    for (const fault_case &c : cases) {
        EXPECT_EQ(compute_dimensions(c.frequency).raised, c.raised) << c.frequency;
    }
}

}  // namespace
