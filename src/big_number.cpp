/*
 * Carries out multi-limb integer arithmetic in place on fixed arrays, passing carries and borrows
 * between limbs in 64-bit intermediates. Zero is held as size 0, and comparison and bit lengths
 * rely on the top limb in use being non-zero. Division ties the pieces together: it estimates a
 * quotient from leading bits, multiplies back, subtracts, then corrects by comparing.
 */
#include "big_number.h"

#include <algorithm>
#include <cassert>

namespace {

// a >> shift, which the caller knows fits in 64 bits.
std::uint64_t bits_from(const big &a, int shift)
{
    const int first = shift / 32;
    const int rest = shift % 32;
    // Three limbs, because 64 bits starting inside a limb can touch three: shift 40 gives first 1
    // and rest 8, so 24 bits come from limb 1, 32 from limb 2 and 8 from limb 3.
    std::uint64_t limbs[3] = {0, 0, 0};
    for (int i = 0; i < 3 && first + i < a.size; ++i) {
        limbs[i] = a.limb[first + i];
    }
    std::uint64_t result = ((limbs[1] << 32) | limbs[0]) >> rest;
    // With rest 0 the shift below would be by 64, which is undefined.
    if (rest != 0) {
        result |= limbs[2] << (64 - rest);
    }
    return result;
}

// a >= b.
bool at_least(const big &a, const big &b)
{
    if (a.size != b.size) {
        return a.size > b.size;
    }
    for (int i = a.size - 1; i >= 0; --i) {
        if (a.limb[i] != b.limb[i]) {
            return a.limb[i] > b.limb[i];
        }
    }
    return true;
}

// a -= b, where a >= b.
void subtract(big &a, const big &b)
{
    std::uint32_t borrow = 0;
    for (int i = 0; i < a.size; ++i) {
        // Formed in 64 bits because 0xFFFFFFFF plus a borrow is 2^32. Where b is shorter, this
        // reads its zero limbs.
        const std::uint64_t take = std::uint64_t{b.limb[i]} + borrow;
        borrow = a.limb[i] < take ? 1 : 0;
        a.limb[i] = static_cast<std::uint32_t>(a.limb[i] - take);
    }
    while (a.size > 0 && a.limb[a.size - 1] == 0) {
        --a.size;
    }
}

}  // namespace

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
        // Cannot overflow: (2^32 - 1)^2 + (2^32 - 1) is below 2^64.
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
    // At most eight tens remain, so the factor fits in 32 bits. Exponent 20 becomes 10^9 twice,
    // then 100.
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
    // Going from the top down reads each limb before it is overwritten. The OR joins the high half
    // to the low half stored by the previous step.
    for (int i = a.size - 1; i >= 0; --i) {
        const std::uint64_t wide = std::uint64_t{a.limb[i]} << rest;
        a.limb[i + limbs + 1] |= static_cast<std::uint32_t>(wide >> 32);
        a.limb[i + limbs] = static_cast<std::uint32_t>(wide);
    }
    for (int i = 0; i < limbs; ++i) {
        a.limb[i] = 0;
    }
    a.size += limbs + 1;
    // The old top limb was non-zero, so at most one leading limb is empty.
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
    assert(a.size > 0);
    return 32 * (a.size - 1) + bit_length(a.limb[a.size - 1]);
}

// A constant divisor lets the compiler multiply by its reciprocal instead of
// dividing.
std::uint32_t divide_by_billion(big &a)
{
    const std::uint64_t divisor = 1000000000u;
    std::uint64_t remainder = 0;
    for (int i = a.size - 1; i >= 0; --i) {
        const std::uint64_t part = (remainder << 32) | a.limb[i];
        // The remainder carried in is below the divisor, so this quotient fits in one limb.
        a.limb[i] = static_cast<std::uint32_t>(part / divisor);
        remainder = part % divisor;
    }
    while (a.size > 0 && a.limb[a.size - 1] == 0) {
        --a.size;
    }
    return static_cast<std::uint32_t>(remainder);
}

std::uint64_t divide(big &numerator, const big &denominator)
{
    // Estimate from the top 32 bits of the denominator and the same bits of
    // the numerator (under 2^59 because the quotient is under 2^27). Rounding
    // the denominator's bits up makes the estimate no larger than the true
    // quotient, and short of it by less than 2^27 / 2^31 + 1, so at most two
    // corrections follow.
    const int shift = std::max(bit_length(denominator) - 32, 0);
    const std::uint64_t top = bits_from(numerator, shift);
    const std::uint64_t divisor = bits_from(denominator, shift);
    assert(divisor != 0);
    std::uint64_t quotient = shift == 0 ? top / divisor : top / (divisor + 1);
    big product = denominator;
    // A zero quotient leaves product with zero limbs under an unchanged size; subtract tolerates
    // that, since it loops over the numerator's size.
    multiply_add(product, static_cast<std::uint32_t>(quotient), 0);
    subtract(numerator, product);
    while (at_least(numerator, denominator)) {
        subtract(numerator, denominator);
        ++quotient;
    }
    return quotient;
}
