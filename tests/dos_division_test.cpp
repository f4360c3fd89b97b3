// The DOS program's own 64-bit division (dos/divide.cpp), held against the
// host's: DOS has no GoogleTest, and the transcripts divide only by small
// divisors, never one past 2^63 nor a negative number.

#include "case_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

extern "C" {
// The names and signatures are those of libgcc's 64-bit division helpers, so they need C linkage
// to resolve. This one returns the quotient and stores the remainder through the pointer.
std::uint64_t __udivmoddi4(std::uint64_t numerator, std::uint64_t divisor,
                           std::uint64_t *remainder);
std::uint64_t __udivdi3(std::uint64_t numerator, std::uint64_t divisor);
std::int64_t __divdi3(std::int64_t numerator, std::int64_t divisor);
}

namespace {

const std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
const std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
const std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();

// The divisor must not be 0, because the test also divides with the host's own operators, where
// that is undefined.
struct unsigned_case {
    std::uint64_t numerator;
    std::uint64_t divisor;
};

// "N by D", for either kind of case.
template <typename division_case>
std::string division_name(const testing::TestParamInfo<division_case> &info)
{
    // Signs are spelled out, so -7 by 2 becomes "minus7_by_2" and stays distinct from
    // "7_by_minus2".
    return case_name(std::to_string(info.param.numerator) + " by " +
                     std::to_string(info.param.divisor));
}

class DosUnsignedDivisionTest : public testing::TestWithParam<unsigned_case> {};

TEST_P(DosUnsignedDivisionTest, MatchesTheHost)
{
    const unsigned_case &c = GetParam();
    std::uint64_t remainder = 0;
    // This call fills `remainder`, so it has to come before the check of it.
    EXPECT_EQ(__udivmoddi4(c.numerator, c.divisor, &remainder), c.numerator / c.divisor);
    EXPECT_EQ(remainder, c.numerator % c.divisor);
    EXPECT_EQ(__udivdi3(c.numerator, c.divisor), c.numerator / c.divisor);
}

// The quotients include both extremes: u64_max - 1 by u64_max gives 0 and leaves the whole
// numerator, while u64_max by 0xffffffff gives 2^32 + 1 exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, DosUnsignedDivisionTest,
    testing::Values(unsigned_case{0, 1}, unsigned_case{7, 2}, unsigned_case{u64_max, 1},
                    unsigned_case{u64_max, u64_max}, unsigned_case{u64_max - 1, u64_max},
                    // Divisors past 2^63, where a remainder needs all 64 bits.
                    unsigned_case{u64_max, (std::uint64_t{1} << 63) + 1},
                    unsigned_case{(std::uint64_t{1} << 63) + 5, (std::uint64_t{1} << 63) + 1},
                    // The half wave's division, and the number writer's by 10^9.
                    unsigned_case{std::uint64_t{468} << 40, 0x800001},
                    unsigned_case{999999999999999999, 1000000000},
                    unsigned_case{u64_max, 0xffffffff}),
    division_name<unsigned_case>);

// Besides a zero divisor, i64_min by -1 must stay out: its quotient, 2^63, does not fit and the
// host's division is undefined.
struct signed_case {
    std::int64_t numerator;
    std::int64_t divisor;
};

class DosSignedDivisionTest : public testing::TestWithParam<signed_case> {};

TEST_P(DosSignedDivisionTest, TruncatesTowardZero)
{
    const signed_case &c = GetParam();
    EXPECT_EQ(__divdi3(c.numerator, c.divisor), c.numerator / c.divisor);
}

// Each mix of signs with 7 and 2 tells truncation from flooring: -7 by 2 is -3, not -4. The
// magnitude of i64_min, 2^63, fits only unsigned; -1 by it gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, DosSignedDivisionTest,
                         testing::Values(signed_case{-7, 2}, signed_case{7, -2},
                                         signed_case{-7, -2}, signed_case{i64_min, 1},
                                         signed_case{i64_min, i64_max}, signed_case{i64_max, -1},
                                         signed_case{-1, i64_min}),
                         division_name<signed_case>);

}  // namespace
