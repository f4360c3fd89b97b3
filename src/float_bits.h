#ifndef QUARTERWAVE_FLOAT_BITS_H
#define QUARTERWAVE_FLOAT_BITS_H

// The IEEE 754 encodings the program works on, named once. A float is a sign
// bit, 8 exponent bits and 23 mantissa bits.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

const std::uint32_t float_sign_bit = 0x80000000u;
const std::uint32_t float_infinity_bits = 0x7F800000u;  // also the exponent field
const std::uint32_t float_mantissa_mask = 0x007FFFFFu;
const int float_mantissa_width = 23;
const std::uint32_t float_hidden_bit = std::uint32_t{1} << float_mantissa_width;
// The top mantissa bit, set in a quiet NaN.
const std::uint32_t float_quiet_bit = float_hidden_bit >> 1;
// The exponent field shifted down; all ones is an infinity or a NaN.
const std::uint32_t float_exponent_mask = 0xFFu;
const int float_exponent_bias = 127;
// The weight of the smallest subnormal's bit: 2^-149.
const int float_lowest_exponent = 1 - float_exponent_bias - float_mantissa_width;

// The memcpy writes every byte of the result, so it starts uninitialised.
inline std::uint32_t bits_of(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float float_from_bits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The exponent field, 0 for zero and the subnormals, float_exponent_mask
// for an infinity or a NaN.
inline std::uint32_t biased_exponent_of(std::uint32_t bits)
{
    return (bits >> float_mantissa_width) & float_exponent_mask;
}

// A normal float's magnitude as mantissa * 2^exponent, 2^23 <= mantissa <
// 2^24: the mantissa field with its hidden bit.
struct float_parts {
    std::uint32_t mantissa;
    int exponent;
};

inline float_parts parts_of_normal(std::uint32_t bits)
{
    return {(bits & float_mantissa_mask) | float_hidden_bit,
            static_cast<int>(biased_exponent_of(bits)) - float_exponent_bias -
                float_mantissa_width};
}

// sign * significand * 2^exponent rounded already: a significand of at most
// 2^24 and an exponent of at least -149, the weight of the smallest
// subnormal's bit. Its encoding is ((exponent + 149) << 23) + significand,
// subnormals included, and a carry out of the significand moves into the
// exponent field by itself; from the infinity pattern on it is an infinity.
inline float float_from_parts(std::uint32_t sign, int exponent, std::uint64_t significand)
{
    assert(exponent >= float_lowest_exponent);
    assert(significand <= float_hidden_bit << 1);
    const std::uint64_t magnitude =
        (static_cast<std::uint64_t>(exponent - float_lowest_exponent) << float_mantissa_width) +
        significand;
    return float_from_bits(
        sign | static_cast<std::uint32_t>(std::min<std::uint64_t>(magnitude, float_infinity_bits)));
}

inline bool is_infinite(float value)
{
    return (bits_of(value) & ~float_sign_bit) == float_infinity_bits;
}

// Past the infinity pattern, whatever the sign.
inline bool is_nan(std::uint32_t bits)
{
    return (bits & ~float_sign_bit) > float_infinity_bits;
}

inline bool is_quiet_nan(std::uint32_t bits)
{
    const std::uint32_t quiet = float_infinity_bits | float_quiet_bit;
    return (bits & quiet) == quiet;
}

#endif
