// The core's preconditions are asserts, live in every build without NDEBUG
// (the sanitizers', the fuzzers', Debug): a call that breaks one stops at it
// instead of reading past an array. A build with NDEBUG has none of them.

#include "big_number.h"
#include "float_bits.h"

#include <gtest/gtest.h>

namespace {

#ifndef NDEBUG
TEST(PreconditionsDeathTest, ZeroHasNoBitLength)
{
    const big zero = make_big(0);
    EXPECT_DEATH((void)bit_length(zero), "a.size > 0");
}

TEST(PreconditionsDeathTest, NoFloatBelowTheSmallestSubnormalsBit)
{
    EXPECT_DEATH((void)float_from_parts(0, float_lowest_exponent - 1, 1),
                 "exponent >= float_lowest_exponent");
    EXPECT_DEATH((void)float_from_parts(0, 0, std::uint64_t{float_hidden_bit} * 2 + 1),
                 "significand <=");
}
#endif

}  // namespace
