#include "dimensions.h"

#include <cstdint>
#include <cstring>

namespace {

const std::uint32_t infinity_bits = 0x7F800000;

// 468 / frequency rounded once to single precision, worked out on integers so
// that no compiler's handling of floating-point expressions (x87 excess
// precision, contraction) can change a bit. A zero frequency gives an
// infinity, a result beyond the single-precision range gives an infinity.
float halfwave_of(float frequency)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &frequency, sizeof bits);
    const std::uint32_t sign = bits & 0x80000000u;
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    std::uint32_t mantissa = bits & 0x7FFFFF;
    std::uint32_t result = 0;

    if (biased == 0xFF) {
        // 468 / infinity is a zero of the same sign; NaN stays NaN.
        result = mantissa != 0 ? bits : sign;
    } else if (biased == 0 && mantissa == 0) {
        result = sign | infinity_bits;
    } else {
        // frequency = mantissa * 2^exponent with 2^23 <= mantissa < 2^24.
        int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
        if (biased != 0) {
            mantissa |= 0x800000;
        }
        while (mantissa < 0x800000) {
            mantissa <<= 1;
            --exponent;
        }
        // Scale 468 so that the quotient q lies in [2^24, 2^25): 24 bits of
        // result and one rounding bit, the remainder telling whether anything
        // lies beyond it. 468 * 2^40 < 2^49, so all of this fits in 64 bits.
        const int scale = mantissa <= (468u << 15) ? 39 : 40;
        const std::uint64_t numerator = std::uint64_t{468} << scale;
        const std::uint64_t q = numerator / mantissa;
        const bool inexact = numerator % mantissa != 0;
        std::uint64_t significand = q >> 1;
        if ((q & 1) != 0 && (inexact || (significand & 1) != 0)) {
            ++significand;
        }
        // The result is significand * 2^low, always a normal number (468 over
        // the largest float is still about 1.4e-36), so its encoding is
        // ((low + 149) << 23) + significand; a carry out of the significand
        // moves into the exponent field by itself.
        const int low = 1 - scale - exponent;
        const std::uint64_t magnitude = (static_cast<std::uint64_t>(low + 149) << 23) + significand;
        result = sign | (magnitude >= infinity_bits ? infinity_bits
                                                    : static_cast<std::uint32_t>(magnitude));
    }
    float halfwave = 0;
    std::memcpy(&halfwave, &result, sizeof halfwave);
    return halfwave;
}

bool is_infinite(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7FFFFFFFu) == infinity_bits;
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
    // Halving a normal number is exact, so these two are the same in any
    // floating-point evaluation mode.
    result.lengths.halfwave = halfwave;
    result.lengths.quarterwave = static_cast<float>(static_cast<double>(halfwave) / 2.0);
    result.lengths.radials =
        static_cast<float>(static_cast<double>(result.lengths.quarterwave) / 2.0);
    return result;
}
