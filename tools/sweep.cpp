// Checks the program's numbers for every 32-bit pattern read as the
// frequency (NaNs aside), each against a reference worked out another way:
//   reading:    the pattern's shortest and 9-digit decimals read back exactly;
//   arithmetic: the faults come exactly where they must, the half wave is the
//               correctly rounded quotient and the other two its exact halves;
//   writing:    the pattern with one and with two decimals is the C library's
//               "%.1f" and "%.2f", with the 18-digit limit and the infinity
//               form applied here.
// Every number in a report is a float written with one or two decimals, and
// how it is written depends on its value alone, so this covers every report.
// Usage: sweep [--stride N] [--threads N]. Exit status 0 when every check
// passed, 1 at the first mismatch (printed with its pattern), 2 on bad
// options.

#include <atomic>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#ifndef QUARTERWAVE_SWEEP_ONE_THREAD
#include <mutex>
#include <thread>
#endif

#include "decimal_to_float.h"
#include "dimensions.h"
#include "double_to_fixed.h"
#include "float_bits.h"

namespace {

#ifdef QUARTERWAVE_SWEEP_ONE_THREAD
// A target without threads (WASI): each worker does its share when it is
// made, on the one thread there is, so nothing else prints meanwhile.
struct worker {
    template <typename Work>
    explicit worker(Work work)
    {
        work();
    }
    static unsigned hardware_concurrency()
    {
        return 1;
    }
    void join()
    {
    }
};
struct output_lock_guard {
    output_lock_guard()
    {
    }
};
#else
using worker = std::thread;
std::mutex output_lock;
struct output_lock_guard {
    std::lock_guard<std::mutex> hold{output_lock};
};
#endif

std::atomic<bool> mismatch_found{false};

bool mismatch(std::uint32_t pattern, const char *check, const char *got, const char *expected)
{
    const output_lock_guard hold;
    if (!mismatch_found.exchange(true)) {
        (void)std::printf("pattern 0x%08" PRIX32 ": %s: got %s, expected %s\n", pattern, check, got,
                          expected);
    }
    return false;
}

bool expect_bits(std::uint32_t pattern, const char *check, std::uint32_t got,
                 std::uint32_t expected)
{
    if (got == expected) {
        return true;
    }
    char got_text[16];
    char expected_text[16];
    (void)std::snprintf(got_text, sizeof got_text, "0x%08" PRIX32, got);
    (void)std::snprintf(expected_text, sizeof expected_text, "0x%08" PRIX32, expected);
    return mismatch(pattern, check, got_text, expected_text);
}

// The program's reply reader on `text`, which must be read to its end.
bool reads_back(std::uint32_t pattern, const char *text)
{
    const std::size_t length = std::strlen(text);
    std::size_t at = 0;
    bool past_end = false;
    decimal_number number;
    const bool found = scan_decimal(
        [&]() -> int {
            if (at < length) {
                return static_cast<unsigned char>(text[at++]);
            }
            past_end = true;
            return -1;
        },
        number);
    if (!found || !past_end) {
        return mismatch(pattern, text, "not read to its end", "the whole text read");
    }
    return expect_bits(pattern, text, bits_of(decimal_to_float(number)), pattern);
}

bool check_reading(std::uint32_t pattern, float frequency)
{
    if ((pattern & ~float_sign_bit) == float_infinity_bits) {
        // Beyond the range, and just past the midpoint between the largest
        // float and 2^128.
        const bool negative = pattern != float_infinity_bits;
        return reads_back(pattern, negative ? "-1e39" : "1e39") &&
               reads_back(pattern, negative ? "-3.40282357e38" : "3.40282357e38");
    }
    char shortest[64] = {};
    (void)std::to_chars(shortest, shortest + sizeof shortest - 1, frequency);
    char nine_digits[64] = {};
    (void)std::to_chars(nine_digits, nine_digits + sizeof nine_digits - 1, frequency,
                        std::chars_format::scientific, 8);
    return reads_back(pattern, shortest) && reads_back(pattern, nine_digits);
}

// Whether `quotient` is 468 / divisor rounded to nearest, ties to even, for a
// finite non-zero divisor. quotient * divisor has at most 48 significant bits,
// so it is exact in double; when it lies near enough to 468 to pass, so is
// the residual 468 - quotient * divisor, and the half ulps times the divisor
// are exact too: the test rounds nothing, whatever precision the compiler
// evaluates it in.
bool is_correctly_rounded_quotient(float quotient, float divisor)
{
    const std::uint32_t magnitude_bits = bits_of(quotient) & ~float_sign_bit;
    if (std::signbit(quotient) != std::signbit(divisor) || magnitude_bits < 0x00800000u ||
        magnitude_bits >= float_infinity_bits) {
        // Wrong sign, zero, subnormal, infinity or NaN: 468 over a float is
        // never below 2^-120.
        return false;
    }
    const double q = std::fabs(static_cast<double>(quotient));
    const double d = std::fabs(static_cast<double>(divisor));
    const int exponent = static_cast<int>(magnitude_bits >> float_mantissa_width) -
                         float_exponent_bias - float_mantissa_width;
    const double ulp_above = double_from_bits(
        static_cast<std::uint64_t>(exponent + double_exponent_bias) << double_mantissa_width);
    // Just below a power of two the floats are twice as dense.
    const double ulp_below =
        (magnitude_bits & float_mantissa_mask) == 0 ? ulp_above / 2 : ulp_above;
    const double residual = 468.0 - q * d;  // (468 / d - q) * d
    const double limit_above = ulp_above / 2 * d;
    const double limit_below = -(ulp_below / 2 * d);
    if (residual > limit_below && residual < limit_above) {
        return true;
    }
    const bool even = (magnitude_bits & 1u) == 0;
    return even && (residual == limit_below || residual == limit_above);
}

// 468 / |frequency| rounds beyond the largest float exactly when it reaches
// the midpoint between that float and 2^128, 2^103 * (2^25 - 1), or goes
// past it; ties go to the even 2^128. The product has 49 bits: exact.
bool quotient_overflows(float frequency)
{
    return 468.0 >= std::fabs(static_cast<double>(frequency)) * 0x1.FFFFFFp127;
}

// A float halved exactly: a zero, or a normal number above 2^-125.
std::uint32_t halved(std::uint32_t bits)
{
    return (bits & ~float_sign_bit) == 0 ? bits : bits - (1u << float_mantissa_width);
}

bool check_arithmetic(std::uint32_t pattern, float frequency)
{
    const bool infinite = (pattern & ~float_sign_bit) == float_infinity_bits;
    fault expected = fault::none;
    if (frequency == 0.0f) {
        expected = fault::divide_by_zero;
    } else if (!infinite && quotient_overflows(frequency)) {
        expected = fault::overflow;
    }
    const dimensions_or_fault computed = compute_dimensions(frequency);
    if (computed.raised != expected) {
        const char *names[] = {"no fault", "divide by 0", "overflow"};
        return mismatch(pattern, "fault", names[static_cast<int>(computed.raised)],
                        names[static_cast<int>(expected)]);
    }
    if (expected != fault::none) {
        return true;
    }
    const dimensions &lengths = computed.lengths;
    const std::uint32_t halfwave = bits_of(lengths.halfwave);
    if (infinite) {
        if (!expect_bits(pattern, "halfwave", halfwave, pattern & float_sign_bit)) {
            return false;
        }
    } else if (!is_correctly_rounded_quotient(lengths.halfwave, frequency)) {
        char got[16];
        (void)std::snprintf(got, sizeof got, "0x%08" PRIX32, halfwave);
        return mismatch(pattern, "halfwave", got, "468 / frequency correctly rounded");
    }
    const std::uint32_t quarterwave = bits_of(lengths.quarterwave);
    return expect_bits(pattern, "quarterwave", quarterwave, halved(halfwave)) &&
           expect_bits(pattern, "radials", bits_of(lengths.radials), halved(quarterwave));
}

// What "%.1f" or "%.2f" must give for `value`: the C library's text, but
// with every digit after the eighteenth significant one written as 0, and
// "+INF" or "-INF" for the infinities.
void expected_fixed(double value, int decimals, char (&text)[400])
{
    if (std::isinf(value)) {
        (void)std::snprintf(text, sizeof text, "%s", value < 0 ? "-INF" : "+INF");
        return;
    }
    if (std::fabs(value) < 1e18) {
        // At most 18 digits before the point, and floats with a fraction are
        // below 2^23: nothing to cut.
        (void)std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return;
    }
    // An integer: its first 18 digits rounded, then zeros up to the point.
    char scientific[40];
    (void)std::snprintf(scientific, sizeof scientific, "%.17e", value);
    const char *p = scientific;
    std::size_t at = 0;
    if (*p == '-') {
        text[at++] = *p++;
    }
    text[at++] = *p;
    std::memcpy(text + at, p + 2, 17);
    at += 17;
    const int exponent = std::atoi(p + 2 + 17 + 1);
    for (int zero = 17; zero < exponent; ++zero) {
        text[at++] = '0';
    }
    text[at++] = '.';
    for (int zero = 0; zero < decimals; ++zero) {
        text[at++] = '0';
    }
    text[at] = '\0';
}

bool check_writing(std::uint32_t pattern, float value)
{
    for (const int decimals : {1, 2}) {
        char expected[400];
        expected_fixed(static_cast<double>(value), decimals, expected);
        const fixed_text got = double_to_fixed(static_cast<double>(value), decimals);
        if (std::strcmp(got.text, expected) != 0) {
            return mismatch(pattern,
                            decimals == 1 ? "writing with 1 decimal" : "writing with 2 decimals",
                            got.text, expected);
        }
    }
    return true;
}

bool check_pattern(std::uint32_t pattern)
{
    const float frequency = float_from_bits(pattern);
    return check_reading(pattern, frequency) && check_arithmetic(pattern, frequency) &&
           check_writing(pattern, frequency);
}

bool is_nan(std::uint32_t pattern)
{
    return (pattern & float_infinity_bits) == float_infinity_bits &&
           (pattern & float_mantissa_mask) != 0;
}

// Patterns where faults like to hide, which a strided sweep may step over:
// the zeros, the ends of the subnormals, one, the largest float, the
// infinities, and either side of the smallest frequency without overflow.
const std::uint32_t boundary_patterns[] = {
    0x00000000u, 0x00000001u, 0x007FFFFFu, 0x00800000u, 0x3F800000u, 0x7F7FFFFFu,
    0x7F800000u, 0x03EA0000u, 0x03EA0001u, 0x80000000u, 0x80000001u, 0x807FFFFFu,
    0x80800000u, 0xBF800000u, 0xFF7FFFFFu, 0xFF800000u, 0x83EA0000u, 0x83EA0001u,
};

// A whole number from 1 to `limit`, or 0.
std::uint64_t count_option(const char *text, std::uint64_t limit)
{
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    const bool whole = *text >= '0' && *text <= '9' && *end == '\0';
    return whole && value <= limit ? value : 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::uint64_t pattern_count = std::uint64_t{1} << 32;
    std::uint64_t stride = 1;
    std::size_t threads = worker::hardware_concurrency();
    for (int i = 1; i < argc; i += 2) {
        const bool is_stride = std::strcmp(argv[i], "--stride") == 0;
        const bool is_threads = std::strcmp(argv[i], "--threads") == 0;
        const std::uint64_t value =
            i + 1 < argc ? count_option(argv[i + 1], is_stride ? pattern_count : 1024) : 0;
        if ((!is_stride && !is_threads) || value == 0) {
            (void)std::fprintf(stderr, "sweep: usage: sweep [--stride N] [--threads N], "
                                       "N from 1 (threads: to 1024)\n");
            return 2;
        }
        if (is_stride) {
            stride = value;
        } else {
            threads = static_cast<std::size_t>(value);
        }
    }
    if (threads == 0) {
        threads = 1;
    }

    // Thread t checks patterns (t + k * threads) * stride.
    const std::uint64_t index_count = (pattern_count + stride - 1) / stride;
    std::vector<std::uint64_t> checked(threads);
    std::vector<worker> workers;
    for (std::size_t t = 0; t < threads; ++t) {
        workers.emplace_back([t, threads, stride, index_count, &checked] {
            std::uint64_t count = 0;
            for (std::uint64_t index = t; index < index_count && !mismatch_found;
                 index += threads) {
                const auto pattern = static_cast<std::uint32_t>(index * stride);
                if (!is_nan(pattern)) {
                    ++count;
                    (void)check_pattern(pattern);
                }
            }
            checked[t] = count;
        });
    }
    std::uint64_t total = 0;
    for (std::size_t t = 0; t < threads; ++t) {
        workers[t].join();
        total += checked[t];
    }
    for (const std::uint32_t pattern : boundary_patterns) {
        if (pattern % stride != 0 && !mismatch_found) {
            ++total;
            (void)check_pattern(pattern);
        }
    }
    (void)std::printf("stride %" PRIu64 ", %zu threads: %" PRIu64 " patterns checked, %s\n", stride,
                      threads, total,
                      mismatch_found ? "stopped at the first mismatch" : "no mismatch");
    return mismatch_found ? 1 : 0;
}
