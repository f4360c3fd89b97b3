// The float helpers GCC calls for a build without the x87 (-msoft-float), so
// that QWAVE.COM runs on a 386SX or 486SX alone; libgcc's are 32-bit
// protected-mode code, which real mode cannot run. They work on the
// encodings alone, with no float operation of their own (which would call
// them again), round to nearest with ties to even as the x87 does after its
// reset, and raise no fault. Plain C++, so the host's tests hold them
// against the hardware (tests/dos_float_test.cpp, tests/dos_float_sweep.cpp).
// One function per helper the program calls: one no longer called can go
// alone.

#include "float_bits.h"
#include "float_helpers.h"

#include <cstdint>

namespace {

// A finite float other than zero as mantissa * 2^exponent with
// 2^23 <= mantissa < 2^24, subnormals normalised.
float_parts unpack(std::uint32_t bits)
{
    if (biased_exponent_of(bits) != 0) {
        return parts_of_normal(bits);
    }
    float_parts result{bits & float_mantissa_mask, float_lowest_exponent};
    while ((result.mantissa & float_hidden_bit) == 0) {
        result.mantissa <<= 1;
        --result.exponent;
    }
    return result;
}

}  // namespace

extern "C" {

float __mulsf3(float a, float b)
{
    const std::uint32_t x = bits_of(a);
    const std::uint32_t y = bits_of(b);
    const std::uint32_t sign = (x ^ y) & float_sign_bit;
    if (is_nan(x)) {
        return float_from_bits(x | float_quiet_bit);
    }
    if (is_nan(y)) {
        return float_from_bits(y | float_quiet_bit);
    }
    const std::uint32_t magnitude_x = x & ~float_sign_bit;
    const std::uint32_t magnitude_y = y & ~float_sign_bit;
    if (magnitude_x == float_infinity_bits || magnitude_y == float_infinity_bits) {
        if (magnitude_x == 0 || magnitude_y == 0) {
            return float_from_bits(float_sign_bit | float_infinity_bits | float_quiet_bit);
        }
        return float_from_bits(sign | float_infinity_bits);
    }
    if (magnitude_x == 0 || magnitude_y == 0) {
        return float_from_bits(sign);
    }
    const float_parts p = unpack(x);
    const float_parts q = unpack(y);
    // 2^46 <= product < 2^48. Its top 32 bits, the last one set when any bit
    // below them is (a sticky bit), lose nothing the rounding needs. Then
    // 2^31 <= m: 24 bits to keep, and 8 below them to round by.
    const std::uint64_t product = std::uint64_t{p.mantissa} * q.mantissa;
    std::uint32_t m =
        static_cast<std::uint32_t>(product >> 16) | ((product & 0xFFFFu) != 0 ? 1 : 0);
    int exponent = p.exponent + q.exponent + 16;
    if ((m >> 31) == 0) {
        m <<= 1;
        --exponent;
    }
    // A subnormal result keeps fewer bits: shift the rest into the sticky bit.
    const int shift = float_lowest_exponent - (exponent + 8);
    if (shift >= 32) {
        m = 1;
        exponent += shift;
    } else if (shift > 0) {
        m = (m >> shift) | ((m << (32 - shift)) != 0 ? 1 : 0);
        exponent += shift;
    }
    std::uint32_t kept = m >> 8;
    const std::uint32_t rest = m & 0xFFu;
    if (rest > 0x80u || (rest == 0x80u && (kept & 1) != 0)) {
        ++kept;
    }
    return float_from_parts(sign, exponent + 8, kept);
}

int __eqsf2(float a, float b)
{
    const std::uint32_t x = bits_of(a);
    const std::uint32_t y = bits_of(b);
    if (is_nan(x) || is_nan(y)) {
        return 1;
    }
    return x == y || ((x | y) & ~float_sign_bit) == 0 ? 0 : 1;
}
}
