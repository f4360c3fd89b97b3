#include "float_to_fixed.h"
#include "big_number.h"
#include "float_bits.h"
#include "rounding.h"

#include <cassert>
#include <cstdint>
#include <cstring>

namespace {

// Writes the decimal digits of value, most significant first, with no
// leading zeros (none at all for 0); returns how many.
int decimal_digits(std::uint64_t value, char *digits)
{
    char reversed[20];
    int count = 0;
    for (; value != 0; value /= 10) {
        reversed[count++] = static_cast<char>('0' + value % 10);
    }
    for (int i = 0; i < count; ++i) {
        digits[i] = reversed[count - 1 - i];
    }
    return count;
}

int decimal_digits(big a, char *digits)
{
    assert(a.size != 0);
    // Nine digits at a time, least significant first, from the end backwards.
    char text[big_capacity * 10];
    int start = static_cast<int>(sizeof text);
    while (a.size != 0) {
        std::uint32_t chunk = divide_by_billion(a);
        for (int i = 0; i < 9; ++i) {
            text[--start] = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }
    // `a` is not zero, so a digit other than 0 ends this.
    while (text[start] == '0') {
        ++start;
    }
    const int count = static_cast<int>(sizeof text) - start;
    std::memcpy(digits, text + start, static_cast<std::size_t>(count));
    return count;
}

// Rounds the `count` digits of an integer to 18 significant digits and
// writes 0 for every digit after them. The digits hold the exact value, so
// this is a single rounding, and no tie arises: dropped digits of exactly 5
// and zeros would make the integer an odd multiple of 5 * 10^(count - 19),
// divisible by 2 only count - 19 times, while a float of 19 or more digits
// (times 10 or 100) is mantissa * 2^exponent * scale with the mantissa under
// 2^24: under 2^(exponent + 31), so count - 19 < 0.31 * (exponent + 31) - 18
// < exponent, and a multiple of 2^exponent. Nor does the carry pass the
// first digit: no float times 10 or 100 lies within half a unit of the
// eighteenth digit below a power of ten (the sweep writes every float).
void round_to_eighteen_digits(char *digits, int count)
{
    const int kept = 18;
    if (count <= kept) {
        return;
    }
    const bool round_up = digits[kept] >= '5';
    std::memset(digits + kept, '0', static_cast<std::size_t>(count - kept));
    if (!round_up) {
        return;
    }
    int i = kept - 1;
    while (digits[i] == '9') {
        digits[i] = '0';
        assert(i > 0);
        --i;
    }
    ++digits[i];
}

// The digits of mantissa * 2^exponent * scale, an integer: exact, and the
// only values that reach 10^18.
int integer_digits(std::uint64_t mantissa, int exponent, std::uint32_t scale, char *digits)
{
    big scaled = make_big(mantissa);
    shift_left(scaled, exponent);
    multiply_add(scaled, scale, 0);
    const int count = decimal_digits(scaled, digits);
    round_to_eighteen_digits(digits, count);
    return count;
}

// The digits of mantissa * scale / 2^shift rounded to an integer.
// mantissa * scale < 2^31, so a shift of 32 or more leaves less than a half,
// and the result, being under 2^23 * 100, has at most 10 digits.
int fraction_digits(std::uint64_t mantissa, int shift, std::uint32_t scale, char *digits)
{
    const std::uint64_t scaled = mantissa * scale;
    return decimal_digits(shift < 64 ? shift_right_rounded(scaled, shift, false) : 0, digits);
}

}  // namespace

fixed_text float_to_fixed(float value, int decimals)
{
    assert(decimals == 1 || decimals == 2);
    fixed_text result{};
    char *out = result.text;
    const std::uint32_t bits = bits_of(value);
    const bool negative = (bits & float_sign_bit) != 0;
    if (biased_exponent_of(bits) == float_exponent_mask) {
        out[0] = negative ? '-' : '+';
        std::memcpy(out + 1, "INF", 4);
        return result;
    }
    // |value| = mantissa * 2^exponent, exactly for a normal float. Zero and
    // the subnormals are taken as values under 2^-126, which like them are
    // written as zero.
    const auto [mantissa, exponent] = parts_of_normal(bits);
    const std::uint32_t scale = decimals == 1 ? 10 : 100;

    // The digits of |value| * 10^decimals rounded to an integer.
    char digits[fixed_text_capacity] = {};
    int count = exponent >= 0 ? integer_digits(mantissa, exponent, scale, digits)
                              : fraction_digits(mantissa, -exponent, scale, digits);
    // At least one digit before the point.
    while (count < decimals + 1) {
        std::memmove(digits + 1, digits, static_cast<std::size_t>(count));
        digits[0] = '0';
        ++count;
    }
    const int whole = count - decimals;
    int at = 0;
    if (negative) {
        out[at++] = '-';
    }
    std::memcpy(out + at, digits, static_cast<std::size_t>(whole));
    at += whole;
    out[at++] = '.';
    std::memcpy(out + at, digits + whole, static_cast<std::size_t>(decimals));
    return result;
}
