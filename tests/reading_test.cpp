#include "case_name.h"
#include "float_bits.h"
#include "reply_grammar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

const std::uint32_t no_number = 0xFFFFFFFF;  // a NaN pattern the reader never gives

// The bits of the float a reply read through `next_char` gives, or no_number.
template <typename NextChar>
std::uint32_t bits_read(NextChar next_char)
{
    decimal_number number;
    if (!scan_decimal(next_char, number)) {
        return no_number;
    }
    return bits_of(decimal_to_float(number));
}

std::uint32_t read_bits(const std::string &reply)
{
    std::size_t at = 0;
    return bits_read(
        [&] { return at < reply.size() ? static_cast<unsigned char>(reply[at++]) : -1; });
}

struct reading_case {
    const char *reply;
    std::uint32_t bits;
};

class ReadingTest : public testing::TestWithParam<reading_case> {};

std::string reply_name(const testing::TestParamInfo<reading_case> &info)
{
    return case_name(info.param.reply);
}

TEST_P(ReadingTest, ReadsTheNearestFloat)
{
    const reading_case &c = GetParam();
    EXPECT_EQ(read_bits(c.reply), c.bits) << "reply \"" << c.reply << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, ReadingTest,
    testing::Values(reading_case{"14.2", 0x41633333},
                    reading_case{" \t\r\n\v\f\n14.2\n", 0x41633333},
                    reading_case{"14.2 MHz", 0x41633333}, reading_case{"+.5", 0x3F000000},
                    reading_case{"5.", 0x40A00000}, reading_case{"-0", 0x80000000},
                    reading_case{"00000.0000", 0x00000000}, reading_case{"1E2", 0x42C80000},
                    reading_case{"146.52e-0", 0x4312851F}, reading_case{"375e-2", 0x40700000},
                    // An exponent with no digits adds nothing.
                    reading_case{"1e", 0x3F800000}, reading_case{"1e+x", 0x3F800000},
                    reading_case{"1.2.3", 0x3F99999A}, reading_case{"7,2", 0x40E00000},
                    // Decimal notation only: hexadecimal reads its leading 0.
                    reading_case{"0x10", 0x00000000}, reading_case{"-0x1p3", 0x80000000}),
    reply_name);

// The whole run's no-number cases (an empty reply, blanks alone, inf, NaN, a
// lone sign or point, a word, control bytes) are recorded transcripts; these
// are the ones they leave out.
INSTANTIATE_TEST_SUITE_P(
    NoNumber, ReadingTest,
    testing::Values(reading_case{"+", no_number}, reading_case{"-.", no_number},
                    reading_case{".e5", no_number}, reading_case{"e5", no_number},
                    reading_case{"-Infinity", no_number}, reading_case{"MHz 14.2", no_number},
                    reading_case{"\x1b[2J14.2", no_number}, reading_case{"+ 1", no_number}),
    reply_name);

// Midpoints between neighbouring floats, written out exactly, round to the
// even neighbour; a digit past them, however far, decides the other way.
INSTANTIATE_TEST_SUITE_P(
    Midpoints, ReadingTest,
    testing::Values(reading_case{"1.000000059604644775390625", 0x3F800000},  // 1 + 2^-24
                    reading_case{"1.000000059604644775390624999", 0x3F800000},
                    // The nearest double to this is the midpoint itself, so rounding
                    // through double would give 1.0.
                    reading_case{"1.00000005960464477539062500000000001", 0x3F800001},
                    reading_case{"1.000000178813934326171875", 0x3F800002},  // 1 + 3 * 2^-24
                    reading_case{"1.000000178813934326171874999999999", 0x3F800001}),
    reply_name);

INSTANTIATE_TEST_SUITE_P(
    Range, ReadingTest,
    testing::Values(reading_case{"3.4028235e38", 0x7F7FFFFF},
                    // 2^128 - 2^103, halfway from the largest float to 2^128: ties go up.
                    reading_case{"340282356779733661637539395458142568448", 0x7F800000},
                    reading_case{"340282356779733661637539395458142568447.9", 0x7F7FFFFF},
                    // Just under that midpoint, past the kept digits.
                    reading_case{"340282356779733661637539395458142568447."
                                 "9999999999999999999999999999999999999999999999999999999999999999"
                                 "9999999999999999999999999999999999999999999999999999999999999999"
                                 "999999999999999999999999999999999999999999",
                                 0x7F7FFFFF},
                    reading_case{"1e39", 0x7F800000}, reading_case{"-1e39", 0xFF800000},
                    reading_case{"1e99999999999999999999999999", 0x7F800000},
                    reading_case{"0e99999999999999999999999999", 0x00000000},
                    reading_case{"1.401298464324817e-45", 0x00000001},
                    // 2^-149, the smallest subnormal, and a digit past the 200 kept:
                    // the count of digits moves with the dropped one, not against it.
                    reading_case{"1."
                                 "4012984643248170709237295832899161312802619418765157717570682838"
                                 "8979108268586060148663818836212158203125000000000000000000000000"
                                 "0000000000000000000000000000000000000000000000000000000000000000"
                                 "0000000000001e-45",
                                 0x00000001},
                    reading_case{"1e-37", 0x02081CEA}, reading_case{"1e-50", 0x00000000},
                    reading_case{"-1e-50", 0x80000000},
                    reading_case{"1e-99999999999999999999999999", 0x00000000},
                    // 2^-150, half the smallest subnormal: ties to zero.
                    reading_case{"7."
                                 "00649232162408535461864791644958065640130970938257885878534141944"
                                 "895541342930300743319094181060791015625e-46",
                                 0x00000000},
                    reading_case{"7."
                                 "00649232162408535461864791644958065640130970938257885878534141944"
                                 "8955413429303007433190941810607910156251e-46",
                                 0x00000001},
                    // 3 * 2^-150, between the first and second subnormal: ties to 2 * 2^-149.
                    reading_case{"2."
                                 "10194769648722560638559437493487419692039291281477365763560242583"
                                 "4686624028790902229957282543182373046875e-45",
                                 0x00000002}),
    reply_name);

// Replies far longer than any buffer, produced on the fly.
std::uint32_t read_generated(const std::string &head, long long repeat, char filler,
                             const std::string &tail)
{
    long long at = 0;
    const long long head_size = static_cast<long long>(head.size());
    const long long total = head_size + repeat + static_cast<long long>(tail.size());
    auto next = [&]() -> int {
        if (at >= total) {
            return -1;
        }
        const long long i = at++;
        if (i < head_size) {
            return static_cast<unsigned char>(head[static_cast<std::size_t>(i)]);
        }
        if (i < head_size + repeat) {
            return static_cast<unsigned char>(filler);
        }
        return static_cast<unsigned char>(tail[static_cast<std::size_t>(i - head_size - repeat)]);
    };
    return bits_read(next);
}

TEST(ReadingLongRepliesTest, IntegerDigitsPastThoseKeptStillDecideATie)
{
    // The midpoint 1 + 2^-24 written as an integer of 225 digits and scaled
    // back: exactly the tie, which goes to even, and with one more digit, a
    // 1, just past it.
    const std::string midpoint = "1000000059604644775390625";
    EXPECT_EQ(read_generated(midpoint, 200, '0', "e-224"), 0x3F800000u);
    EXPECT_EQ(read_generated(midpoint, 200, '0', "1e-225"), 0x3F800001u);
}

TEST(ReadingLongRepliesTest, HundredMillionDigitsStillRoundCorrectly)
{
    // 10^8 digits; under emulation 2^25, still past the 2^24 where a float
    // count of digits would stop counting.
    const long long hundred_million = QUARTERWAVE_LONG_REPLY;
    // 1 and 10^8 zeros, scaled back: exactly 10.
    EXPECT_EQ(read_generated("1", hundred_million, '0', "e-" + std::to_string(hundred_million - 1)),
              0x41200000u);
    // 10^-(10^8 + 1) scaled up by as much: exactly 1.
    EXPECT_EQ(
        read_generated("0.", hundred_million, '0', "1e" + std::to_string(hundred_million + 1)),
        0x3F800000u);
    // The midpoint 1 + 2^-24 with a non-zero digit 10^8 places further on.
    EXPECT_EQ(read_generated("1.000000059604644775390625", hundred_million, '0', "1"), 0x3F800001u);
    EXPECT_EQ(read_generated("1.000000059604644775390625", hundred_million, '0', ""), 0x3F800000u);
    // Integer digits past those kept still count in the magnitude.
    EXPECT_EQ(read_generated("1", hundred_million, '0', ""), 0x7F800000u);
    EXPECT_EQ(read_generated("", hundred_million, '\n', "14.2"), 0x41633333u);
}

}  // namespace
