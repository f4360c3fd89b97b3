#ifndef QUARTERWAVE_ROUNDING_H
#define QUARTERWAVE_ROUNDING_H

#include <cstdint>

// value / 2^shift rounded to nearest, ties to even, for 1 <= shift <= 63.
// `sticky` says that something non-zero lies below value's last bit, so that
// a value that looks like a tie is in fact just above it.
inline std::uint64_t shift_right_rounded(std::uint64_t value, int shift, bool sticky)
{
    const std::uint64_t kept = value >> shift;
    const std::uint64_t rest = value & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) {
        return kept + 1;
    }
    return kept;
}

#endif
