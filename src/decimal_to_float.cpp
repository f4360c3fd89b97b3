#include "decimal_to_float.h"
#include "big_number.h"
#include "float_bits.h"
#include "rounding.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

float decimal_to_float(const decimal_number &number)
{
    const std::uint32_t sign = number.negative ? float_sign_bit : 0;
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
    multiply_power_of_ten(numerator, std::max(exponent, 0LL));
    multiply_power_of_ten(denominator, std::max(-exponent, 0LL));
    // value = numerator / denominator lies in [2^(L-1), 2^(L+1)) for the L
    // below; dividing by 2^low leaves a quotient in [2^25, 2^27).
    const int low = bit_length(numerator) - bit_length(denominator) - 26;
    shift_left(denominator, std::max(low, 0));
    shift_left(numerator, std::max(-low, 0));
    const std::uint64_t quotient = divide(numerator, denominator);
    const bool inexact = numerator.size != 0;

    // Keep 24 bits, or fewer where the weight of the last bit would fall
    // below 2^-149, the weight of the smallest subnormal.
    const int last = std::max(low + bit_length(quotient) - 24, float_lowest_exponent);
    const int dropped = last - low;
    assert(dropped >= 2 && dropped < 64);
    const std::uint64_t significand = shift_right_rounded(quotient, dropped, inexact);
    return float_from_parts(sign, last, significand);
}
