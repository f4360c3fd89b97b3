// The DOS program's float helpers (dos/float.cpp) held against this
// machine's float arithmetic on the operands where a software version goes
// wrong: rounding ties, the subnormals and the way into and out of them,
// overflow, zeros, infinities and NaNs. dos_float_sweep checks every float
// the program gives them; these check a product of any two floats too.

#include "float_bits.h"
#include "float_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace {

// The hardware's product and the helper's are the same bits, or both quiet
// NaNs (whose sign and payload are each machine's own).
testing::AssertionResult multiplies_as_hardware(std::uint32_t x, std::uint32_t y)
{
    // Through volatiles, so that the compiler cannot work it out itself.
    volatile float a = float_from_bits(x);
    volatile float b = float_from_bits(y);
    const std::uint32_t expected = bits_of(a * b);
    const std::uint32_t got = bits_of(__mulsf3(float_from_bits(x), float_from_bits(y)));
    if (got == expected || (is_quiet_nan(got) && is_nan(expected))) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << std::hex << "0x" << x << " * 0x" << y << ": got 0x" << got
                                       << ", the hardware 0x" << expected;
}

// Patterns on both sides of each boundary of the encoding.
const std::uint32_t edge_patterns[] = {
    0x00000000u, 0x80000000u,                                         // the zeros
    0x00000001u, 0x00000002u, 0x00000003u, 0x00400000u, 0x007FFFFFu,  // subnormals
    0x00800000u, 0x00800001u, 0x00FFFFFFu,                            // the smallest normals
    0x3F000000u, 0x3F800000u, 0x3F800001u, 0x3FFFFFFFu, 0x40000000u,  // 0.5, 1, 2
    0x5F800000u, 0x1F800000u,               // 2^64 and 2^-64, which meet at 1
    0x7F000000u, 0x7F7FFFFFu,               // the largest
    0x7F800000u, 0xFF800000u,               // the infinities
    0x7FC00000u, 0x7F800001u, 0xFFFFFFFFu,  // quiet and signalling NaNs
    0xBF800000u, 0x807FFFFFu, 0xC0400000u,  // negatives
};

TEST(DosFloatTest, MultipliesEveryPairOfEdgesAsTheHardwareDoes)
{
    for (const std::uint32_t x : edge_patterns) {
        for (const std::uint32_t y : edge_patterns) {
            EXPECT_TRUE(multiplies_as_hardware(x, y));
        }
    }
}

TEST(DosFloatTest, RoundsProductsToNearestWithTiesToEven)
{
    const struct {
        std::uint32_t x;
        std::uint32_t y;
    } cases[] = {
        // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24: a tie, kept at the even 1 + 2^-11.
        {0x3F800800u, 0x3F800800u},
        // (1 + 2^-12)(1 + 3 * 2^-12) = 1 + 2^-10 + 2^-23 + 2^-24: a tie, up to even.
        {0x3F800800u, 0x3F801800u},
        // Just above and below a tie.
        {0x3F800801u, 0x3F800800u},
        {0x3F8007FFu, 0x3F800800u},
        // A product that rounds up into the next power of two.
        {0x3FFFFFFFu, 0x3FFFFFFFu},
        {0x3FB504F3u, 0x3FB504F4u},
        // Halving odd subnormals: ties, one to even down, one up.
        {0x00000001u, 0x3F000000u},
        {0x00000003u, 0x3F000000u},
        {0x00000005u, 0x3F000000u},
        // Into the subnormals, far enough to keep one bit or none.
        {0x00800001u, 0x34000000u},
        {0x00C00000u, 0x33800000u},
        {0x00800000u, 0x33000000u},
        {0x00800000u, 0x33000001u},
        // Out of the subnormals into the normals, and a subnormal squared.
        {0x007FFFFFu, 0x40000001u},
        {0x00000001u, 0x4B000000u},
        {0x00000001u, 0x00000001u},
        // Overflow just reached and just missed.
        {0x7F7FFFFFu, 0x3F800001u},
        {0x7F7FFFFFu, 0x3F7FFFFFu},
        {0x5F800000u, 0x5F800000u},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(multiplies_as_hardware(c.x, c.y));
    }
}

// Random patterns give every exponent alike, so most products of two fall
// far out of range. Every other pair has its second exponent chosen so that
// the product lands mid-range or at the bottom edge, in and just above the
// subnormals.
TEST(DosFloatTest, MultipliesRandomPairsAsTheHardwareDoes)
{
    std::mt19937 random(20261224);
    for (int i = 0; i < 1000000; ++i) {
        const auto x = static_cast<std::uint32_t>(random());
        auto y = static_cast<std::uint32_t>(random());
        if (i % 2 == 1) {
            const int exponent_x = static_cast<int>((x >> 23) & 0xFFu);
            const int wanted = i % 4 == 1 ? 127 : static_cast<int>(random() % 26u) - 24;
            const int exponent_y = std::clamp(wanted + 127 - exponent_x, 0, 254);
            y = (y & 0x807FFFFFu) | (static_cast<std::uint32_t>(exponent_y) << 23);
        }
        ASSERT_TRUE(multiplies_as_hardware(x, y));
    }
}

TEST(DosFloatTest, ComparesForEqualityAsTheHardwareDoes)
{
    for (const std::uint32_t x : edge_patterns) {
        for (const std::uint32_t y : edge_patterns) {
            volatile float a = float_from_bits(x);
            volatile float b = float_from_bits(y);
            const bool expected = a == b;
            EXPECT_EQ(__eqsf2(float_from_bits(x), float_from_bits(y)) == 0, expected)
                << std::hex << "0x" << x << " == 0x" << y;
        }
    }
}

}  // namespace
