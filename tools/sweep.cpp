// Checks the program's numbers for every 32-bit pattern read as the
// frequency (NaNs aside), each against a reference worked out another way:
//   reading:    the pattern's shortest and 9-digit decimals read back exactly;
//   arithmetic: the faults come exactly where they must, the half wave is the
//               correctly rounded quotient and the other two its exact halves;
//   writing:    the pattern written with one and with two decimals matches
//               the C library's "%.1f" and "%.2f", with the 18-digit limit
//               and the infinity form applied here.
// The report writes floats only (the frequency with one decimal, the height
// with one and two, the radials with one), and how a float is written depends
// on its value alone, so writing every float both ways covers every report
// at half the cost of writing the four numbers of each.
// Usage: sweep [--stride N] [--threads N]. Exit status 0 when every check
// passed, 1 on a mismatch, 2 on bad options.

#include <atomic>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "decimal_to_float.h"
#include "dimensions.h"
#include "double_to_fixed.h"
#include "float_bits.h"

namespace {

const std::uint64_t pattern_count = std::uint64_t{1} << 32;
const std::uint32_t sign_bit = 0x80000000u;
const std::uint32_t exponent_bits = 0x7F800000u;

std::mutex output_lock;
std::atomic<bool> stop_requested{false};

// One line per failed check; the first one stops the sweep.
void report_mismatch(std::uint32_t pattern, const char *check, const char *got,
                     const char *expected)
{
    stop_requested.store(true, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> hold(output_lock);
    (void)std::printf("pattern 0x%08" PRIX32 ": %s: got %s, expected %s\n", pattern, check, got,
                      expected);
    (void)std::fflush(stdout);
}

void write_bits(char (&text)[16], std::uint32_t bits)
{
    (void)std::snprintf(text, sizeof text, "0x%08" PRIX32, bits);
}

// --- Reading ---------------------------------------------------------------

// Feeds `text` through the program's reply reader. False when it finds no
// number or stops before the end of the text.
bool read_reply(const char *text, std::size_t length, float &value)
{
    decimal_number number;
    std::size_t at = 0;
    bool past_end = false;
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
        return false;
    }
    value = decimal_to_float(number);
    return true;
}

int check_one_reading(std::uint32_t pattern, const char *text, std::size_t length)
{
    float value = 0;
    const bool found = read_reply(text, length, value);
    if (found && bits_of(value) == pattern) {
        return 0;
    }
    char check[80];
    (void)std::snprintf(check, sizeof check, "reading \"%.*s\"", static_cast<int>(length), text);
    char got[16] = "no number";
    if (found) {
        write_bits(got, bits_of(value));
    }
    char expected[16];
    write_bits(expected, pattern);
    report_mismatch(pattern, check, got, expected);
    return 1;
}

int check_reading(std::uint32_t pattern, float frequency)
{
    if ((pattern & ~sign_bit) == exponent_bits) {
        // An infinity is what a decimal beyond the range reads as; the second
        // lies just past the midpoint between the largest float and 2^128.
        const bool negative = pattern != exponent_bits;
        const char *far = negative ? "-1e39" : "1e39";
        const char *near = negative ? "-3.40282357e38" : "3.40282357e38";
        return check_one_reading(pattern, far, std::strlen(far)) +
               check_one_reading(pattern, near, std::strlen(near));
    }
    char text[64];
    const std::to_chars_result shortest = std::to_chars(text, text + sizeof text, frequency);
    int mismatches =
        check_one_reading(pattern, text, static_cast<std::size_t>(shortest.ptr - text));
    const std::to_chars_result nine_digits =
        std::to_chars(text, text + sizeof text, frequency, std::chars_format::scientific, 8);
    mismatches +=
        check_one_reading(pattern, text, static_cast<std::size_t>(nine_digits.ptr - text));
    return mismatches;
}

// --- Arithmetic --------------------------------------------------------------

// 2^exponent for a double's normal range, built from its bits: cheaper than
// std::ldexp, which is a library call.
double power_of_two(int exponent)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(exponent + 1023) << 52;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Whether `quotient` is 468 / divisor rounded to nearest, ties to even, for a
// finite non-zero divisor. quotient * divisor has at most 48 significant bits,
// so it is exact in double; when it lies near enough to 468 to pass, so is
// the residual 468 - quotient * divisor, and the half ulps times the divisor
// are exact too: the test rounds nothing, whatever precision the compiler
// evaluates it in.
bool is_correctly_rounded_quotient(float quotient, float divisor)
{
    const std::uint32_t bits = bits_of(quotient);
    const std::uint32_t magnitude_bits = bits & ~sign_bit;
    if ((bits & sign_bit) != (bits_of(divisor) & sign_bit) || magnitude_bits == 0 ||
        magnitude_bits >= exponent_bits || magnitude_bits < 0x00800000u) {
        // Wrong sign, zero, infinity, NaN or subnormal: 468 over a float is
        // never below 2^-120.
        return false;
    }
    const double q = std::fabs(static_cast<double>(quotient));
    const double d = std::fabs(static_cast<double>(divisor));
    const int biased = static_cast<int>(magnitude_bits >> 23);
    const double ulp_above = power_of_two(biased - 150);
    // Just below a power of two the floats are twice as dense.
    const double ulp_below = (magnitude_bits & 0x7FFFFFu) == 0 ? ulp_above / 2 : ulp_above;
    const double residual = 468.0 - q * d;  // (468 / d - q) * d
    const double limit_above = ulp_above / 2 * d;
    const double limit_below = -(ulp_below / 2 * d);
    const bool even = (magnitude_bits & 1u) == 0;
    if (residual > limit_below && residual < limit_above) {
        return true;
    }
    return even && (residual == limit_below || residual == limit_above);
}

// 468 / |frequency| rounds beyond the largest float exactly when it reaches
// the midpoint between that float and 2^128, 2^103 * (2^25 - 1), or goes
// past it; ties go to the even 2^128. The product has 49 bits: exact.
bool quotient_overflows(float frequency)
{
    const double midpoint = 0x1.FFFFFFp127;
    return 468.0 >= std::fabs(static_cast<double>(frequency)) * midpoint;
}

// The bits of a float halved exactly: a zero, or a normal number above 2^-125.
std::uint32_t halved_bits(std::uint32_t bits)
{
    return (bits & ~sign_bit) == 0 ? bits : bits - 0x00800000u;
}

// 1 after reporting the mismatch when `got` is not `expected`, else 0.
int expect_bits(std::uint32_t pattern, const char *what, std::uint32_t got, std::uint32_t expected)
{
    if (got == expected) {
        return 0;
    }
    char got_text[16];
    char expected_text[16];
    write_bits(got_text, got);
    write_bits(expected_text, expected);
    report_mismatch(pattern, what, got_text, expected_text);
    return 1;
}

const char *fault_text(fault raised)
{
    if (raised == fault::divide_by_zero) {
        return "divide by 0";
    }
    return raised == fault::overflow ? "overflow" : "none";
}

int check_arithmetic(std::uint32_t pattern, float frequency)
{
    const std::uint32_t magnitude_bits = pattern & ~sign_bit;
    fault expected_fault = fault::none;
    if (magnitude_bits == 0) {
        expected_fault = fault::divide_by_zero;
    } else if (magnitude_bits != exponent_bits && quotient_overflows(frequency)) {
        expected_fault = fault::overflow;
    }
    const dimensions_or_fault computed = compute_dimensions(frequency);
    if (computed.raised != expected_fault) {
        report_mismatch(pattern, "fault", fault_text(computed.raised), fault_text(expected_fault));
        return 1;
    }
    if (expected_fault != fault::none) {
        return 0;
    }
    const dimensions &result = computed.lengths;

    const std::uint32_t halfwave = bits_of(result.halfwave);
    const std::uint32_t quarterwave = bits_of(result.quarterwave);
    int mismatches = 0;
    if (magnitude_bits == exponent_bits) {
        // 468 over an infinity: a zero of its sign.
        mismatches += expect_bits(pattern, "halfwave", halfwave, pattern & sign_bit);
    } else if (!is_correctly_rounded_quotient(result.halfwave, frequency)) {
        char got[16];
        write_bits(got, halfwave);
        report_mismatch(pattern, "halfwave", got, "468 / frequency correctly rounded");
        ++mismatches;
    }
    mismatches += expect_bits(pattern, "quarterwave", quarterwave, halved_bits(halfwave));
    mismatches +=
        expect_bits(pattern, "radials", bits_of(result.radials), halved_bits(quarterwave));
    return mismatches;
}

// --- Writing -----------------------------------------------------------------

const int significant_digits_formed = 18;

// Adds one unit of the digit at `last` to the fixed-notation number `text`
// (sign optional), carrying leftwards past the point. `text` must have one
// free byte before it for a new leading digit; returns where the result
// begins.
char *round_up_at(char *text, char *last)
{
    char *const first = text + (*text == '-' ? 1 : 0);
    for (char *digit = last; digit >= first; --digit) {
        if (*digit == '.') {
            continue;
        }
        if (*digit != '9') {
            ++*digit;
            return text;
        }
        *digit = '0';
    }
    // All nines: one more digit in front.
    char *start = text - 1;
    if (first != text) {
        start[0] = '-';
        start[1] = '1';
    } else {
        start[0] = '1';
    }
    return start;
}

// Rounds the digits of `text` (as the C library wrote them, exactly) to 18
// significant digits, ties to even, and writes 0 for the digits after them.
// Free byte and result as for round_up_at.
char *limit_significant_digits(char *text)
{
    char *p = text + (*text == '-' ? 1 : 0);
    char *last_kept = nullptr;
    int significant = 0;
    for (; *p != '\0' && last_kept == nullptr; ++p) {
        if (*p == '.' || (significant == 0 && *p == '0')) {
            continue;
        }
        ++significant;
        if (significant == significant_digits_formed) {
            last_kept = p;
        }
    }
    if (last_kept == nullptr) {
        return text;
    }
    int first_dropped = -1;
    bool rest_nonzero = false;
    for (; *p != '\0'; ++p) {
        if (*p == '.') {
            continue;
        }
        if (first_dropped < 0) {
            first_dropped = *p - '0';
        } else {
            rest_nonzero = rest_nonzero || *p != '0';
        }
        *p = '0';
    }
    const bool odd = (*last_kept - '0') % 2 != 0;
    if (first_dropped > 5 || (first_dropped == 5 && (rest_nonzero || odd))) {
        return round_up_at(text, last_kept);
    }
    return text;
}

// What "%.1f" and "%.2f" of `value` must give. The C library is asked for two
// decimals, and one decimal is that text rounded again, except when its last
// digit is 5: rounding twice can only go wrong on a tie that the first
// rounding made. Otherwise x within half a hundredth of n.d4 or less lies
// below n.d5, and within half a hundredth of n.d6 or more lies above it. This
// halves the calls into the C library, which cost most of the sweep.
struct expected_texts {
    char one_buffer[80];
    char two_buffer[80];
    const char *one_decimal;
    const char *two_decimals;
};

void work_out_expected(double value, expected_texts &texts)
{
    if (std::isinf(value)) {
        texts.one_decimal = value < 0 ? "-INF" : "+INF";
        texts.two_decimals = texts.one_decimal;
        return;
    }
    char *const two = texts.two_buffer + 1;
    char *const one = texts.one_buffer + 1;
    const int length = std::snprintf(two, sizeof texts.two_buffer - 1, "%.2f", value);
    const char last = two[length - 1];
    char *one_start = one;
    if (last == '5') {
        (void)std::snprintf(one, sizeof texts.one_buffer - 1, "%.1f", value);
    } else {
        std::memcpy(one, two, static_cast<std::size_t>(length - 1));
        one[length - 1] = '\0';
        if (last > '5') {
            one_start = round_up_at(one, one + length - 2);
        }
    }
    texts.one_decimal = limit_significant_digits(one_start);
    texts.two_decimals = limit_significant_digits(two);
}

int check_writing(std::uint32_t pattern, float value)
{
    const double widened = static_cast<double>(value);
    expected_texts expected;
    work_out_expected(widened, expected);
    int mismatches = 0;
    const fixed_text one_decimal = double_to_fixed(widened, 1);
    if (std::strcmp(one_decimal.text, expected.one_decimal) != 0) {
        report_mismatch(pattern, "writing with 1 decimal", one_decimal.text, expected.one_decimal);
        ++mismatches;
    }
    const fixed_text two_decimals = double_to_fixed(widened, 2);
    if (std::strcmp(two_decimals.text, expected.two_decimals) != 0) {
        report_mismatch(pattern, "writing with 2 decimals", two_decimals.text,
                        expected.two_decimals);
        ++mismatches;
    }
    return mismatches;
}

// --- The sweep -----------------------------------------------------------------

struct tally {
    std::uint64_t checked = 0;
    std::uint64_t mismatches = 0;
};

int check_pattern(std::uint32_t pattern)
{
    const float frequency = float_from_bits(pattern);
    int mismatches = check_reading(pattern, frequency);
    mismatches += check_arithmetic(pattern, frequency);
    mismatches += check_writing(pattern, frequency);
    return mismatches;
}

// Patterns index * stride, handed out in blocks so that threads share the
// work evenly whatever each block costs.
const std::uint64_t block_size = 1 << 16;

void sweep_blocks(std::uint64_t stride, std::uint64_t index_count,
                  std::atomic<std::uint64_t> &next_block, tally &result)
{
    // Counted locally: neighbouring tallies share a cache line, and writing
    // them per pattern would make the threads fight over it.
    tally counted;
    while (!stop_requested.load(std::memory_order_relaxed)) {
        const std::uint64_t begin = next_block.fetch_add(block_size, std::memory_order_relaxed);
        if (begin >= index_count) {
            break;
        }
        const std::uint64_t end =
            begin + block_size < index_count ? begin + block_size : index_count;
        for (std::uint64_t index = begin;
             index < end && !stop_requested.load(std::memory_order_relaxed); ++index) {
            const auto pattern = static_cast<std::uint32_t>(index * stride);
            if ((pattern & exponent_bits) == exponent_bits && (pattern & 0x7FFFFFu) != 0) {
                continue;  // NaN
            }
            ++counted.checked;
            counted.mismatches += static_cast<std::uint64_t>(check_pattern(pattern));
        }
    }
    result = counted;
}

// Patterns where faults like to hide, which a strided sweep may step over:
// both zeros, the ends of the subnormals, one, the largest float, both
// infinities, and either side of the smallest frequency without overflow.
std::vector<std::uint32_t> edge_patterns()
{
    std::vector<std::uint32_t> edges = {0x00000000u, 0x00000001u, 0x007FFFFFu,  0x00800000u,
                                        0x3F800000u, 0x7F7FFFFFu, exponent_bits};
    // The smallest subnormal overflows, the largest float does not.
    std::uint32_t overflows = 1;
    std::uint32_t does_not = 0x7F7FFFFFu;
    while (does_not - overflows > 1) {
        const std::uint32_t middle = overflows + (does_not - overflows) / 2;
        if (quotient_overflows(float_from_bits(middle))) {
            overflows = middle;
        } else {
            does_not = middle;
        }
    }
    edges.push_back(overflows);
    edges.push_back(does_not);
    const std::size_t positive_count = edges.size();
    for (std::size_t i = 0; i < positive_count; ++i) {
        edges.push_back(edges[i] | sign_bit);
    }
    return edges;
}

// A whole number from 1 to `limit`, or 0 when `text` is not one.
std::uint64_t parse_count(const char *text, std::uint64_t limit)
{
    std::uint64_t value = 0;
    if (*text == '\0') {
        return 0;
    }
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return 0;
        }
        value = value * 10 + static_cast<std::uint64_t>(*text - '0');
        if (value > limit) {
            return 0;
        }
    }
    return value;
}

struct options {
    std::uint64_t stride = 1;
    std::size_t threads = 1;
};

// Returns what is wrong with the command line, or nullptr.
const char *read_options(int argc, char **argv, options &chosen)
{
    chosen.threads = std::thread::hardware_concurrency();
    if (chosen.threads == 0) {
        chosen.threads = 1;
    }
    for (int i = 1; i < argc; ++i) {
        const bool is_stride = std::strcmp(argv[i], "--stride") == 0;
        if (!is_stride && std::strcmp(argv[i], "--threads") != 0) {
            return "unknown option";
        }
        if (i + 1 == argc) {
            return is_stride ? "--stride needs a number" : "--threads needs a number";
        }
        const std::uint64_t value = parse_count(argv[++i], is_stride ? pattern_count : 1024);
        if (value == 0) {
            return is_stride ? "--stride takes a whole number from 1 to 4294967296"
                             : "--threads takes a whole number from 1 to 1024";
        }
        if (is_stride) {
            chosen.stride = value;
        } else {
            chosen.threads = static_cast<std::size_t>(value);
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    options chosen;
    const char *problem = read_options(argc, argv, chosen);
    if (problem != nullptr) {
        (void)std::fprintf(stderr, "sweep: %s (usage: sweep [--stride N] [--threads N])\n",
                           problem);
        return 2;
    }
    const std::uint64_t stride = chosen.stride;
    const std::size_t threads = chosen.threads;

    const std::uint64_t index_count = (pattern_count + stride - 1) / stride;
    const auto started = std::chrono::steady_clock::now();
    std::atomic<std::uint64_t> next_block{0};
    std::vector<tally> tallies(threads);
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t) {
        workers.emplace_back(sweep_blocks, stride, index_count, std::ref(next_block),
                             std::ref(tallies[t]));
    }
    tally total;
    for (std::size_t t = 0; t < threads; ++t) {
        workers[t].join();
        total.checked += tallies[t].checked;
        total.mismatches += tallies[t].mismatches;
    }
    for (const std::uint32_t pattern : edge_patterns()) {
        if (pattern % stride != 0 && !stop_requested.load(std::memory_order_relaxed)) {
            ++total.checked;
            total.mismatches += static_cast<std::uint64_t>(check_pattern(pattern));
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

    (void)std::printf("stride %" PRIu64 ", %zu threads, %.1f s%s\n", stride, threads,
                      elapsed.count(),
                      total.mismatches != 0 ? ", stopped at the first mismatch" : "");
    (void)std::printf("%" PRIu64 " patterns checked, %" PRIu64 " mismatches\n", total.checked,
                      total.mismatches);
    return total.mismatches == 0 ? 0 : 1;
}
