#include "dimensions.h"
#include "float_bits.h"

#include <cstdint>

namespace {

// 468 / frequency rounded once to single precision, worked out on integers so
// that no compiler's handling of floating-point expressions (x87 excess
// precision, contraction) can change a bit. `frequency` is neither zero nor
// a NaN (the reply reader gives none); a result beyond the single-precision
// range gives an infinity.
float halfwave_of(float frequency)
{
    const std::uint32_t bits = bits_of(frequency);
    const std::uint32_t sign = bits & float_sign_bit;
    const std::uint32_t biased = biased_exponent_of(bits);

    if (biased == float_exponent_mask) {
        // 468 / infinity is a zero of the same sign.
        return float_from_bits(sign);
    }
    if (biased == 0) {
        // A subnormal frequency is below 2^-126, and 468 * 2^126 is beyond
        // the largest float.
        return float_from_bits(sign | float_infinity_bits);
    }
    // frequency = mantissa * 2^exponent with 2^23 <= mantissa < 2^24.
    const auto [mantissa, exponent] = parts_of_normal(bits);
    // Scale 468 so that the quotient q lies in [2^24, 2^25): 24 bits of
    // result and one rounding bit. 468 * 2^40 < 2^49, so all of this fits in
    // 64 bits. (At mantissa = 468 * 2^15 either scale gives the same float:
    // q is a power of two, and 2^25 rounds to the next exponent's 2^24.)
    const int scale = mantissa <= (468u << 15) ? 39 : 40;
    const std::uint64_t q = (std::uint64_t{468} << scale) / mantissa;
    // No quotient is a tie: an exact odd q of 25 bits would divide
    // 468 * 2^scale, whose odd part is 117. So an odd q always lies above
    // the midpoint, and rounding to nearest rounds it up.
    const std::uint64_t significand = (q + 1) >> 1;
    // Always a normal number: 468 over the largest float is still about
    // 1.4e-36.
    return float_from_parts(sign, 1 - scale - exponent, significand);
}

}  // namespace

dimensions_or_fault compute_dimensions(float frequency)
{
    dimensions_or_fault result{fault::none, {}};
    if (frequency == 0.0f) {
        result.raised = fault::divide_by_zero;
        return result;
    }
    const float halfwave = halfwave_of(frequency);
    if (is_infinite(halfwave)) {
        result.raised = fault::overflow;
        return result;
    }
    // Halving a normal number is exact (468 over a float is at least about
    // 1.4e-36, far above the subnormals), so these two are the same in any
    // floating-point evaluation mode.
    result.lengths.halfwave = halfwave;
    result.lengths.quarterwave = halfwave / 2;
    result.lengths.radials = result.lengths.quarterwave / 2;
    return result;
}
