// The 64-bit division helpers GCC calls on a 32-bit machine; libgcc's are
// 32-bit protected-mode code, which real mode cannot run. Plain C++, so the
// host's unit tests check them too (tests/dos_division_test.cpp).

#include <cstdint>

extern "C" {

// Long division one bit at a time: 64 steps of a shift and a compare. A
// divisor of zero gives an all-ones quotient; the program never divides by
// zero.
std::uint64_t __udivmoddi4(std::uint64_t numerator, std::uint64_t divisor, std::uint64_t *remainder)
{
    std::uint64_t quotient = 0;
    std::uint64_t rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        // Before this shift `rest` holds at most the 63 - bit bits of the
        // numerator above this one, so it never loses its top bit.
        rest = (rest << 1) | ((numerator >> bit) & 1);
        quotient <<= 1;
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= 1;
        }
    }
    if (remainder != nullptr) {
        *remainder = rest;
    }
    return quotient;
}

std::uint64_t __udivdi3(std::uint64_t numerator, std::uint64_t divisor)
{
    return __udivmoddi4(numerator, divisor, nullptr);
}

// Truncates toward zero, as C++'s division does.
std::int64_t __divdi3(std::int64_t numerator, std::int64_t divisor)
{
    const bool negative = (numerator < 0) != (divisor < 0);
    const std::uint64_t magnitude_n = numerator < 0 ? 0 - static_cast<std::uint64_t>(numerator)
                                                    : static_cast<std::uint64_t>(numerator);
    const std::uint64_t magnitude_d =
        divisor < 0 ? 0 - static_cast<std::uint64_t>(divisor) : static_cast<std::uint64_t>(divisor);
    const std::uint64_t quotient = __udivmoddi4(magnitude_n, magnitude_d, nullptr);
    return negative ? static_cast<std::int64_t>(0 - quotient) : static_cast<std::int64_t>(quotient);
}
}
