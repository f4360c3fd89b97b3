// Checks the program's numbers for every 32-bit pattern read as the
// frequency (NaNs aside), each against a reference worked out another way
// (reference.h, which the fuzzers share):
//   reading:    the pattern's shortest and 9-digit decimals read back exactly;
//   arithmetic: the faults come exactly where they must, the half wave is the
//               correctly rounded quotient and the other two its exact halves;
//   writing:    the pattern with one and with two decimals is the C library's
//               "%.1f" and "%.2f", with the 18-digit limit and the infinity
//               form.
// Every number in a report is a float written with one or two decimals, and
// how it is written depends on its value alone, so this covers every report.
// Usage: sweep [--stride N] [--threads N]. Exit status 0 when every check
// passed, 1 at the first mismatch (printed with its pattern), 2 on bad
// options.

#include <atomic>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#ifndef QUARTERWAVE_SWEEP_ONE_THREAD
#include <mutex>
#include <thread>
#endif

#include "dimensions.h"
#include "float_bits.h"
#include "float_to_fixed.h"
#include "reference.h"
#include "reply_grammar.h"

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
    if (is_infinite(frequency)) {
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

bool check_arithmetic(std::uint32_t pattern, float frequency)
{
    const reference::division expected = reference::divide(frequency);
    fault expected_fault = fault::none;
    if (expected.result == reference::outcome::divide_by_zero) {
        expected_fault = fault::divide_by_zero;
    } else if (expected.result == reference::outcome::overflow) {
        expected_fault = fault::overflow;
    }
    const dimensions_or_fault computed = compute_dimensions(frequency);
    if (computed.raised != expected_fault) {
        const char *names[] = {"no fault", "divide by 0", "overflow"};
        return mismatch(pattern, "fault", names[static_cast<int>(computed.raised)],
                        names[static_cast<int>(expected_fault)]);
    }
    if (expected_fault != fault::none) {
        return true;
    }
    const dimensions &lengths = computed.lengths;
    return expect_bits(pattern, "halfwave", bits_of(lengths.halfwave),
                       bits_of(expected.halfwave)) &&
           expect_bits(pattern, "quarterwave", bits_of(lengths.quarterwave),
                       bits_of(expected.quarterwave)) &&
           expect_bits(pattern, "radials", bits_of(lengths.radials), bits_of(expected.radials));
}

bool check_writing(std::uint32_t pattern, float value)
{
    for (const int decimals : {1, 2}) {
        const reference::number_text expected =
            reference::fixed(static_cast<double>(value), decimals);
        const fixed_text got = float_to_fixed(value, decimals);
        if (std::strcmp(got.text, expected.text) != 0) {
            return mismatch(pattern,
                            decimals == 1 ? "writing with 1 decimal" : "writing with 2 decimals",
                            got.text, expected.text);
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

// Past the infinity pattern, whatever the sign: a NaN.
bool is_nan(std::uint32_t pattern)
{
    return (pattern & ~float_sign_bit) > float_infinity_bits;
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
