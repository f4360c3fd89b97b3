// What GCC calls without being asked, and which DOS has no library for: the
// memory functions and the 64-bit division helpers (libgcc's are 32-bit
// protected-mode code). Built with -fno-tree-loop-distribute-patterns, so
// that these loops are not made into calls to themselves.

#include <cstddef>
#include <cstdint>

extern "C" {

void *memcpy(void *destination, const void *source, std::size_t count)
{
    auto *to = static_cast<unsigned char *>(destination);
    const auto *from = static_cast<const unsigned char *>(source);
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
    return destination;
}

void *memmove(void *destination, const void *source, std::size_t count)
{
    auto *to = static_cast<unsigned char *>(destination);
    const auto *from = static_cast<const unsigned char *>(source);
    if (to < from) {
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
    } else {
        for (std::size_t i = count; i > 0; --i) {
            to[i - 1] = from[i - 1];
        }
    }
    return destination;
}

void *memset(void *destination, int value, std::size_t count)
{
    auto *to = static_cast<unsigned char *>(destination);
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = static_cast<unsigned char>(value);
    }
    return destination;
}

// Long division one bit at a time: 64 steps of a shift and a compare. A
// divisor of zero gives an all-ones quotient; the program never divides by
// zero.
std::uint64_t __udivmoddi4(std::uint64_t numerator, std::uint64_t divisor, std::uint64_t *remainder)
{
    std::uint64_t quotient = 0;
    std::uint64_t rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        // A remainder with its top bit set is, once shifted, above any divisor.
        const bool above = (rest >> 63) != 0;
        rest = (rest << 1) | ((numerator >> bit) & 1);
        quotient <<= 1;
        if (above || rest >= divisor) {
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
