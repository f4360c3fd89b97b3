#include "float_text.h"

#include <cassert>
#include <cstdint>
#include <cstring>

namespace {

// An unsigned integer in 32-bit limbs, least significant first. The largest
// ones here are the largest double times 100 (1031 bits) and, when reading,
// 200 digits over a power of ten scaled by 2^180 (under 900 bits).
const int big_capacity = 36;

struct big {
    std::uint32_t limb[big_capacity];
    int size;  // limbs in use; the top one is non-zero
};

big make_big(std::uint64_t value)
{
    big a{};
    while (value != 0) {
        a.limb[a.size++] = static_cast<std::uint32_t>(value);
        value >>= 32;
    }
    return a;
}

void multiply_add(big &a, std::uint32_t factor, std::uint32_t addend)
{
    std::uint64_t carry = addend;
    for (int i = 0; i < a.size; ++i) {
        const std::uint64_t product = std::uint64_t{a.limb[i]} * factor + carry;
        a.limb[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) {
        assert(a.size < big_capacity);
        a.limb[a.size++] = static_cast<std::uint32_t>(carry);
    }
}

void multiply_power_of_ten(big &a, long long exponent)
{
    for (; exponent >= 9; exponent -= 9) {
        multiply_add(a, 1000000000u, 0);
    }
    std::uint32_t factor = 1;
    for (; exponent > 0; --exponent) {
        factor *= 10;
    }
    multiply_add(a, factor, 0);
}

void shift_left(big &a, int bits)
{
    if (a.size == 0 || bits == 0) {
        return;
    }
    const int limbs = bits / 32;
    const int rest = bits % 32;
    assert(a.size + limbs + 1 <= big_capacity);
    a.limb[a.size + limbs] = 0;
    for (int i = a.size - 1; i >= 0; --i) {
        const std::uint64_t wide = std::uint64_t{a.limb[i]} << rest;
        a.limb[i + limbs + 1] |= static_cast<std::uint32_t>(wide >> 32);
        a.limb[i + limbs] = static_cast<std::uint32_t>(wide);
    }
    for (int i = 0; i < limbs; ++i) {
        a.limb[i] = 0;
    }
    a.size += limbs + 1;
    if (a.limb[a.size - 1] == 0) {
        --a.size;
    }
}

int bit_length(std::uint64_t value)
{
    int length = 0;
    for (; value != 0; value >>= 1) {
        ++length;
    }
    return length;
}

int bit_length(const big &a)
{
    return a.size == 0 ? 0 : 32 * (a.size - 1) + bit_length(a.limb[a.size - 1]);
}

// a >> shift, which the caller knows fits in 64 bits.
std::uint64_t bits_from(const big &a, int shift)
{
    const int first = shift / 32;
    const int rest = shift % 32;
    std::uint64_t limbs[3] = {0, 0, 0};
    for (int i = 0; i < 3 && first + i < a.size; ++i) {
        limbs[i] = a.limb[first + i];
    }
    std::uint64_t result = ((limbs[1] << 32) | limbs[0]) >> rest;
    if (rest != 0) {
        result |= limbs[2] << (64 - rest);
    }
    return result;
}

int compare(const big &a, const big &b)
{
    if (a.size != b.size) {
        return a.size < b.size ? -1 : 1;
    }
    for (int i = a.size - 1; i >= 0; --i) {
        if (a.limb[i] != b.limb[i]) {
            return a.limb[i] < b.limb[i] ? -1 : 1;
        }
    }
    return 0;
}

// a -= b, where a >= b.
void subtract(big &a, const big &b)
{
    std::uint32_t borrow = 0;
    for (int i = 0; i < a.size; ++i) {
        const std::uint64_t take = std::uint64_t{i < b.size ? b.limb[i] : 0} + borrow;
        borrow = a.limb[i] < take ? 1 : 0;
        a.limb[i] = static_cast<std::uint32_t>(a.limb[i] - take);
    }
    while (a.size > 0 && a.limb[a.size - 1] == 0) {
        --a.size;
    }
}

// a /= 10^9, returning the remainder. A constant divisor lets the compiler
// multiply by its reciprocal instead of dividing.
std::uint32_t divide_by_billion(big &a)
{
    const std::uint64_t divisor = 1000000000u;
    std::uint64_t remainder = 0;
    for (int i = a.size - 1; i >= 0; --i) {
        const std::uint64_t part = (remainder << 32) | a.limb[i];
        a.limb[i] = static_cast<std::uint32_t>(part / divisor);
        remainder = part % divisor;
    }
    while (a.size > 0 && a.limb[a.size - 1] == 0) {
        --a.size;
    }
    return static_cast<std::uint32_t>(remainder);
}

// Returns numerator / denominator and leaves the remainder in numerator; the
// caller has scaled them so that the quotient is below 2^27.
std::uint64_t divide(big &numerator, const big &denominator)
{
    // Estimate from the top 32 bits of the denominator and the same bits of
    // the numerator (under 2^59 because the quotient is under 2^27). Rounding
    // the denominator's bits up makes the estimate no larger than the true
    // quotient, and short of it by less than 2^27 / 2^31 + 1, so at most two
    // corrections follow.
    const int shift = bit_length(denominator) > 32 ? bit_length(denominator) - 32 : 0;
    const std::uint64_t top = bits_from(numerator, shift);
    const std::uint64_t divisor = bits_from(denominator, shift);
    assert(divisor != 0);
    std::uint64_t quotient = shift == 0 ? top / divisor : top / (divisor + 1);
    big product = denominator;
    multiply_add(product, static_cast<std::uint32_t>(quotient), 0);
    subtract(numerator, product);
    while (compare(numerator, denominator) >= 0) {
        subtract(numerator, denominator);
        ++quotient;
    }
    return quotient;
}

float float_from_bits(std::uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const std::uint32_t float_infinity_bits = 0x7F800000;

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
    while (start < static_cast<int>(sizeof text) && text[start] == '0') {
        ++start;
    }
    const int count = static_cast<int>(sizeof text) - start;
    std::memcpy(digits, text + start, static_cast<std::size_t>(count));
    return count;
}

// Rounds `count` digits to `kept` significant digits, ties to even, and
// writes 0 for every digit after them; returns the new count, one more when
// the rounding carries out of the first digit. The digits hold the exact
// value, so this is a single rounding.
int round_to_significant(char *digits, int count, int kept)
{
    if (count <= kept) {
        return count;
    }
    const char first_dropped = digits[kept];
    bool beyond_half = false;
    for (int i = kept + 1; i < count; ++i) {
        beyond_half = beyond_half || digits[i] != '0';
    }
    const bool odd = (digits[kept - 1] - '0') % 2 != 0;
    const bool round_up = first_dropped > '5' || (first_dropped == '5' && (beyond_half || odd));
    std::memset(digits + kept, '0', static_cast<std::size_t>(count - kept));
    if (!round_up) {
        return count;
    }
    int i = kept;
    while (i > 0 && digits[i - 1] == '9') {
        digits[--i] = '0';
    }
    if (i > 0) {
        ++digits[i - 1];
        return count;
    }
    std::memmove(digits + 1, digits, static_cast<std::size_t>(count));
    digits[0] = '1';
    return count + 1;
}

}  // namespace

void add_integer_digit(decimal_number &number, int digit)
{
    if (number.digit_count == 0 && digit == 0) {
        return;
    }
    if (number.digit_count < decimal_digits_kept) {
        number.digits[number.digit_count++] = static_cast<unsigned char>(digit);
    } else {
        number.dropped_nonzero = number.dropped_nonzero || digit != 0;
        if (number.exponent < decimal_exponent_limit) {
            ++number.exponent;
        }
    }
}

void add_fraction_digit(decimal_number &number, int digit)
{
    if (number.digit_count < decimal_digits_kept) {
        if (number.digit_count != 0 || digit != 0) {
            number.digits[number.digit_count++] = static_cast<unsigned char>(digit);
        }
        if (number.exponent > -decimal_exponent_limit) {
            --number.exponent;
        }
    } else {
        number.dropped_nonzero = number.dropped_nonzero || digit != 0;
    }
}

void add_exponent(decimal_number &number, bool negative, long long exponent)
{
    number.exponent += negative ? -exponent : exponent;
}

float decimal_to_float(const decimal_number &number)
{
    const std::uint32_t sign = number.negative ? 0x80000000u : 0;
    if (number.digit_count == 0) {
        return float_from_bits(sign);
    }
    big numerator = make_big(0);
    for (int i = 0; i < number.digit_count;) {
        // Up to nine digits at a time.
        std::uint32_t chunk = 0;
        std::uint32_t factor = 1;
        for (int end = i + 9; i < end && i < number.digit_count; ++i) {
            chunk = chunk * 10 + number.digits[i];
            factor *= 10;
        }
        multiply_add(numerator, factor, chunk);
    }
    long long exponent = number.exponent;
    long long digits = number.digit_count;
    if (number.dropped_nonzero) {
        multiply_add(numerator, 10, 1);
        --exponent;
        ++digits;
    }
    // 10^(digits - 1 + exponent) <= value < 10^(digits + exponent). At 10^39
    // and above it is beyond 2^128; below 10^-46 it is under 2^-150, half the
    // smallest subnormal, and rounds to zero.
    if (digits - 1 + exponent >= 39) {
        return float_from_bits(sign | float_infinity_bits);
    }
    if (digits + exponent <= -46) {
        return float_from_bits(sign);
    }
    big denominator = make_big(1);
    if (exponent >= 0) {
        multiply_power_of_ten(numerator, exponent);
    } else {
        multiply_power_of_ten(denominator, -exponent);
    }
    // value = numerator / denominator lies in [2^(L-1), 2^(L+1)) for the L
    // below; dividing by 2^low leaves a quotient in [2^25, 2^27).
    const int low = bit_length(numerator) - bit_length(denominator) - 26;
    if (low >= 0) {
        shift_left(denominator, low);
    } else {
        shift_left(numerator, -low);
    }
    const std::uint64_t quotient = divide(numerator, denominator);
    const bool inexact = numerator.size != 0;

    // Keep 24 bits, or fewer where the weight of the last bit would fall
    // below 2^-149, the weight of the smallest subnormal.
    int last = low + bit_length(quotient) - 24;
    if (last < -149) {
        last = -149;
    }
    const int dropped = last - low;
    assert(dropped >= 2 && dropped < 64);
    std::uint64_t significand = quotient >> dropped;
    const std::uint64_t rest = quotient & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    if (rest > half || (rest == half && (inexact || (significand & 1) != 0))) {
        ++significand;
    }
    // significand * 2^last has the encoding ((last + 149) << 23) +
    // significand, subnormals included; a carry out of the significand moves
    // into the exponent field by itself.
    const std::uint64_t magnitude = (static_cast<std::uint64_t>(last + 149) << 23) + significand;
    if (magnitude >= float_infinity_bits) {
        return float_from_bits(sign | float_infinity_bits);
    }
    return float_from_bits(sign | static_cast<std::uint32_t>(magnitude));
}

fixed_text format_fixed(double value, int decimals)
{
    assert(decimals == 1 || decimals == 2);
    fixed_text result{};
    char *out = result.text;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) {
        out[0] = negative ? '-' : '+';
        std::memcpy(out + 1, fraction != 0 ? "NAN" : "INF", 4);
        return result;
    }
    // |value| = mantissa * 2^exponent exactly.
    const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int exponent = biased == 0 ? -1074 : biased - 1075;
    const std::uint32_t scale = decimals == 1 ? 10 : 100;

    // The digits of |value| * 10^decimals rounded to an integer.
    char digits[fixed_text_capacity];
    int count = 0;
    if (exponent >= 0) {
        // An integer: exact, and the only values that reach 10^18.
        if (bit_length(mantissa) + exponent <= 56) {
            count = decimal_digits((mantissa << exponent) * scale, digits);
        } else {
            big scaled = make_big(mantissa);
            shift_left(scaled, exponent);
            multiply_add(scaled, scale, 0);
            count = decimal_digits(scaled, digits);
        }
        count = round_to_significant(digits, count, 18);
    } else {
        // mantissa * scale < 2^60, so a shift of 61 or more leaves less than
        // a half, and the result, being under 2^52 * 100, has at most 18
        // digits.
        const int shift = -exponent;
        const std::uint64_t scaled = mantissa * scale;
        std::uint64_t rounded = 0;
        if (shift < 64) {
            rounded = scaled >> shift;
            const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            if (rest > half || (rest == half && (rounded & 1) != 0)) {
                ++rounded;
            }
        }
        count = decimal_digits(rounded, digits);
    }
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
