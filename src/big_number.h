#ifndef QUARTERWAVE_BIG_NUMBER_H
#define QUARTERWAVE_BIG_NUMBER_H

// Unsigned integers of up to 36 32-bit limbs: the exact arithmetic behind
// reading decimals and writing fixed notation, and used by nothing else.

#include <cstdint>

// The largest ones come from reading: 200 digits over a power of ten scaled
// by 2^180 (under 900 bits); writing needs at most the largest float times
// 100 (135 bits).
const int big_capacity = 36;

// Least significant limb first. Every limb from `size` up is zero: each
// operation clears what it stops using, so loops may read past `size`.
struct big {
    std::uint32_t limb[big_capacity];
    int size;  // limbs in use; the top one is non-zero
};

big make_big(std::uint64_t value);

// a = a * factor + addend.
void multiply_add(big &a, std::uint32_t factor, std::uint32_t addend);

void multiply_power_of_ten(big &a, long long exponent);

void shift_left(big &a, int bits);

int bit_length(std::uint64_t value);
int bit_length(const big &a);  // a is not zero

// a /= 10^9, returning the remainder.
std::uint32_t divide_by_billion(big &a);

// Returns numerator / denominator and leaves the remainder in numerator; the
// caller has scaled them so that the quotient is below 2^27.
std::uint64_t divide(big &numerator, const big &denominator);

#endif
