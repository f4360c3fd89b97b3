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
//
// Usage: sweep [--stride N] [--shard I/N] [--threads N]
//        sweep --merge < results
// The result, on standard output, names the inputs (the SHA-256 of the core
// library checked, of the reference and of this file, and the C library),
// any mismatch, and ends with one line: "stride S, K patterns checked, no
// mismatch" for the whole sweep, "shard I/N of stride S, ..." for slice I of
// N, which takes every Nth of the sweep's patterns from the Ith on. --merge
// reads slices' results, one after another, and writes the whole sweep's
// result only when slices 1 to N are each there once, passed, checked the
// patterns their slice holds and name this sweep's inputs; otherwise it says
// why not on standard error. Threads: by default one for each CPU the process
// may run on. Exit status 0 when every check passed or the merge made the
// whole, 1 at the first mismatch or a refused merge, 2 on bad options.
// How far it is goes to standard error, never into the result: a line each
// time another 5 % of the patterns is checked and at least one a minute,
//   sweep: 213909505 of 4278190082 patterns (5 %), about 12 min left
// and "sweep: K of K patterns (100 %), done" when every check passed. (A
// target without threads says only the last.)

#include <atomic>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifndef QUARTERWAVE_SWEEP_ONE_THREAD
#include <mutex>
#include <thread>
#endif
#ifdef __GLIBC__
#include <gnu/libc-version.h>
#endif
#if defined(__linux__) && !defined(QUARTERWAVE_SWEEP_ONE_THREAD)
#include <sched.h>
#endif

#include "dimensions.h"
#include "float_bits.h"
#include "float_to_fixed.h"
#include "reference.h"
#include "reply_grammar.h"
#include "sweep_inputs.h"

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
// Never called: the workers are done as soon as they are made.
void wait_a_little()
{
}
struct output_lock_guard {
    output_lock_guard()
    {
    }
};
#else
using worker = std::thread;
void wait_a_little()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
std::mutex output_lock;
struct output_lock_guard {
    std::lock_guard<std::mutex> hold{output_lock};
};
#endif

std::atomic<bool> mismatch_found{false};
// Patterns checked so far, added by each worker a batch at a time (a pattern
// at a time, the threads would contend for the counter), read by the main
// thread.
std::atomic<std::uint64_t> patterns_done{0};
const std::uint64_t patterns_a_batch = 4096;
std::atomic<std::size_t> workers_finished{0};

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

// Patterns where faults like to hide, which a strided sweep may step over:
// the zeros, the ends of the subnormals, one, the largest float, the
// infinities, and either side of the smallest frequency without overflow.
const std::uint32_t boundary_patterns[] = {
    0x00000000u, 0x00000001u, 0x007FFFFFu, 0x00800000u, 0x3F800000u, 0x7F7FFFFFu,
    0x7F800000u, 0x03EA0000u, 0x03EA0001u, 0x80000000u, 0x80000001u, 0x807FFFFFu,
    0x80800000u, 0xBF800000u, 0xFF7FFFFFu, 0xFF800000u, 0x83EA0000u, 0x83EA0001u,
};

const std::uint64_t pattern_count = std::uint64_t{1} << 32;
const std::uint64_t most_slices = std::uint64_t{1} << 20;

// The sweep's patterns in order, NaNs included: every stride-th from 0, then
// the boundary patterns the stride steps over.
struct pattern_list {
    std::uint64_t stride;
    std::uint64_t strided;             // how many the stride gives
    std::vector<std::uint32_t> extra;  // the boundary patterns off the stride

    explicit pattern_list(std::uint64_t step)
        : stride(step), strided((pattern_count + step - 1) / step)
    {
        for (const std::uint32_t pattern : boundary_patterns) {
            if (pattern % stride != 0) {
                extra.push_back(pattern);
            }
        }
    }
    std::uint64_t size() const
    {
        return strided + extra.size();
    }
    std::uint32_t operator[](std::uint64_t item) const
    {
        return item < strided ? static_cast<std::uint32_t>(item * stride)
                              : extra[static_cast<std::size_t>(item - strided)];
    }
};

// Visits items first, first + step, ... of the list that are not NaNs, until
// a mismatch is found; returns how many it visited. Slice I of N is the items
// from I - 1 on in steps of N, and each of its threads takes its turn in it.
template <typename Visit>
std::uint64_t visit(const pattern_list &patterns, std::uint64_t first, std::uint64_t step,
                    Visit check)
{
    std::uint64_t count = 0;
    for (std::uint64_t item = first; item < patterns.size() && !mismatch_found; item += step) {
        const std::uint32_t pattern = patterns[item];
        if (!is_nan(pattern)) {
            ++count;
            check(pattern);
        }
    }
    return count;
}

// What the result names as checked: the same lines from every run of this
// build on the same C library, so that slices run apart merge only when
// they checked the same code against the same reference.
std::string inputs()
{
    std::string text = sweep_inputs;
#ifdef __GLIBC__
    text += std::string("C library: glibc ") + gnu_get_libc_version() + "\n";
#else
    text += "C library: linked into the sweep\n";
#endif
    return text;
}

struct slice {
    std::uint64_t index;  // from 1
    std::uint64_t count;  // of slices
};

std::string last_line(const slice &part, std::uint64_t stride, std::uint64_t checked,
                      const char *result)
{
    char line[160];
    if (part.count == 1) {
        (void)std::snprintf(line, sizeof line,
                            "stride %" PRIu64 ", %" PRIu64 " patterns checked, %s\n", stride,
                            checked, result);
    } else {
        (void)std::snprintf(line, sizeof line,
                            "shard %" PRIu64 "/%" PRIu64 " of stride %" PRIu64 ", %" PRIu64
                            " patterns checked, %s\n",
                            part.index, part.count, stride, checked, result);
    }
    return line;
}

// One slice's result as read back: what it names before its last line, and
// what that line says.
struct slice_result {
    std::string named;
    slice part;
    std::uint64_t stride;
    std::uint64_t checked;
    std::string result;
};

// The last line of a result, taken only when it is written exactly as
// last_line writes it.
bool read_last_line(const std::string &line, slice_result &read)
{
    unsigned long long index = 1;
    unsigned long long count = 1;
    unsigned long long stride = 0;
    unsigned long long checked = 0;
    int result_at = -1;
    const char *text = line.c_str();
    if (std::sscanf(text, "shard %llu/%llu of stride %llu, %llu patterns checked, %n", &index,
                    &count, &stride, &checked, &result_at) != 4 &&
        std::sscanf(text, "stride %llu, %llu patterns checked, %n", &stride, &checked,
                    &result_at) != 2) {
        return false;
    }
    if (result_at < 0 || index == 0 || index > count || stride == 0) {
        return false;
    }
    read.part = slice{index, count};
    read.stride = stride;
    read.checked = checked;
    read.result = line.substr(static_cast<std::size_t>(result_at));
    read.result.pop_back();  // the line end
    return last_line(read.part, stride, checked, read.result.c_str()) == line;
}

// The first line where two texts of whole lines differ, from the one that
// has it.
std::string first_difference(const std::string &a, const std::string &b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size()) {
        const std::size_t end = a.find('\n', at) + 1;
        if (a.compare(at, end - at, b, at, end - at) != 0) {
            return a.substr(at, end - 1 - at);
        }
        at = end;
    }
    const std::string &longer = at < a.size() ? a : b;
    return longer.substr(at, longer.find('\n', at) - at);
}

bool refuse(const std::string &why)
{
    (void)std::fprintf(stderr, "sweep: merge: %s\n", why.c_str());
    return false;
}

std::string slice_name(const slice &part)
{
    return std::to_string(part.index) + "/" + std::to_string(part.count);
}

// The whole sweep's result from its slices' (see the usage above).
bool merge(std::FILE *results, std::string &whole)
{
    std::vector<slice_result> slices;
    std::string named;
    char line[512];  // longer lines come in parts, and differ from any input's
    while (std::fgets(line, sizeof line, results) != nullptr) {
        slice_result read;
        if (read_last_line(line, read)) {
            read.named = named;
            slices.push_back(read);
            named.clear();
        } else {
            named += line;
        }
    }
    if (slices.empty()) {
        return refuse("no slice's result was read");
    }
    if (!named.empty()) {
        return refuse("text after the last slice's result");
    }
    const std::uint64_t count = slices[0].part.count;
    const std::uint64_t stride = slices[0].stride;
    const std::string expected_inputs = inputs();
    if (count > most_slices) {
        return refuse("more slices than a sweep makes");
    }
    std::vector<int> seen(static_cast<std::size_t>(count));
    for (const slice_result &read : slices) {
        const std::string name = slice_name(read.part);
        if (read.result != "no mismatch") {
            return refuse("slice " + name + " did not pass: " + read.result);
        }
        if (read.part.count != count || read.stride != stride) {
            return refuse("slice " + name + " of stride " + std::to_string(read.stride) +
                          " and slice " + slice_name(slices[0].part) + " of stride " +
                          std::to_string(stride) + " are not slices of one sweep");
        }
        if (read.named != expected_inputs) {
            return refuse("slice " + name + " and this sweep differ in their inputs at \"" +
                          first_difference(read.named, expected_inputs) + "\"");
        }
        if (++seen[static_cast<std::size_t>(read.part.index - 1)] > 1) {
            return refuse("slice " + name + " is there more than once");
        }
    }
    for (std::uint64_t index = 1; index <= count; ++index) {
        if (seen[static_cast<std::size_t>(index - 1)] == 0) {
            return refuse("slice " + slice_name(slice{index, count}) + " is missing");
        }
    }
    const pattern_list patterns(stride);
    std::uint64_t total = 0;
    for (const slice_result &read : slices) {
        const std::uint64_t holds =
            visit(patterns, read.part.index - 1, count, [](std::uint32_t) {});
        if (read.checked != holds) {
            return refuse("slice " + slice_name(read.part) + " checked " +
                          std::to_string(read.checked) + " patterns where it holds " +
                          std::to_string(holds));
        }
        total += holds;
    }
    whole = expected_inputs + last_line(slice{1, 1}, stride, total, "no mismatch");
    return true;
}

// As many threads as CPUs the process may run on, where the system says.
std::size_t default_threads()
{
#if defined(__linux__) && !defined(QUARTERWAVE_SWEEP_ONE_THREAD)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
    }
#endif
    return worker::hardware_concurrency();
}

// A whole number from 1 to `limit`, or 0.
std::uint64_t count_option(const char *text, std::uint64_t limit)
{
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    const bool whole = *text >= '0' && *text <= '9' && *end == '\0';
    return whole && value <= limit ? value : 0;
}

// "I/N" with 1 <= I <= N <= most_slices; false otherwise.
bool slice_option(const char *text, slice &part)
{
    const char *slash = std::strchr(text, '/');
    if (slash == nullptr) {
        return false;
    }
    const std::string index(text, static_cast<std::size_t>(slash - text));
    part.index = count_option(index.c_str(), most_slices);
    part.count = count_option(slash + 1, most_slices);
    return part.index != 0 && part.index <= part.count;
}

using progress_clock = std::chrono::steady_clock;

// One line of how far the sweep is, `seconds` after it began.
void say_how_far(std::uint64_t done, std::uint64_t total, double seconds)
{
    const std::uint64_t percent = done == total ? 100 : done * 100 / total;
    char left[48];
    if (done == total) {
        (void)std::snprintf(left, sizeof left, "done");
    } else if (done == 0) {
        (void)std::snprintf(left, sizeof left, "time left not known yet");
    } else {
        // As fast as so far.
        const double remaining =
            seconds * static_cast<double>(total - done) / static_cast<double>(done);
        const auto whole_seconds = static_cast<std::uint64_t>(std::ceil(remaining));
        if (whole_seconds < 60) {
            (void)std::snprintf(left, sizeof left, "about %" PRIu64 " s left", whole_seconds);
        } else {
            (void)std::snprintf(left, sizeof left, "about %" PRIu64 " min left",
                                (whole_seconds + 30) / 60);
        }
    }
    (void)std::fprintf(stderr, "sweep: %" PRIu64 " of %" PRIu64 " patterns (%" PRIu64 " %%), %s\n",
                       done, total, percent, left);
}

double seconds_since(progress_clock::time_point begun)
{
    return std::chrono::duration<double>(progress_clock::now() - begun).count();
}

int usage()
{
    (void)std::fprintf(stderr, "sweep: usage: sweep [--stride N] [--shard I/N] [--threads N], "
                               "N from 1 (threads: to 1024), or sweep --merge < results\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--merge") == 0) {
        std::string whole;
        if (!merge(stdin, whole)) {
            return 1;
        }
        (void)std::fputs(whole.c_str(), stdout);
        return 0;
    }
    std::uint64_t stride = 1;
    slice part{1, 1};
    std::size_t threads = default_threads();
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 == argc) {
            return usage();
        }
        const char *value = argv[i + 1];
        if (std::strcmp(argv[i], "--stride") == 0) {
            stride = count_option(value, pattern_count);
            if (stride == 0) {
                return usage();
            }
        } else if (std::strcmp(argv[i], "--threads") == 0) {
            threads = static_cast<std::size_t>(count_option(value, 1024));
            if (threads == 0) {
                return usage();
            }
        } else if (std::strcmp(argv[i], "--shard") != 0 || !slice_option(value, part)) {
            return usage();
        }
    }
    if (threads == 0) {
        threads = 1;
    }
    (void)std::fprintf(stderr, "sweep: %zu thread%s\n", threads, threads == 1 ? "" : "s");
    (void)std::fputs(inputs().c_str(), stdout);

    // Thread t of slice I takes the slice's items t, t + threads, ...
    const pattern_list patterns(stride);
    const std::uint64_t step = part.count * threads;
    std::vector<std::uint64_t> checked(threads);
    std::vector<worker> workers;
    const progress_clock::time_point begun = progress_clock::now();
    for (std::size_t t = 0; t < threads; ++t) {
        const std::uint64_t first = part.index - 1 + part.count * t;
        workers.emplace_back([&patterns, &checked, t, first, step] {
            std::uint64_t uncounted = 0;
            checked[t] = visit(patterns, first, step, [&uncounted](std::uint32_t pattern) {
                check_pattern(pattern);
                if (++uncounted == patterns_a_batch) {
                    patterns_done += uncounted;
                    uncounted = 0;
                }
            });
            patterns_done += uncounted;
            ++workers_finished;
        });
    }

    // Meanwhile this thread counts the patterns the slice holds, as the merge
    // does, then alone says how far the workers are, so that no two lines mix.
    const std::uint64_t holds = visit(patterns, part.index - 1, part.count, [](std::uint32_t) {});
    std::uint64_t said_twentieths = 0;
    progress_clock::time_point said_at = begun;
    while (workers_finished < threads) {
        wait_a_little();
        const std::uint64_t done = patterns_done;
        if (mismatch_found || done >= holds) {
            continue;
        }
        const std::uint64_t twentieths = done * 20 / holds;
        const bool a_minute_on = progress_clock::now() - said_at >= std::chrono::minutes(1);
        if (twentieths > said_twentieths || a_minute_on) {
            say_how_far(done, holds, seconds_since(begun));
            said_twentieths = twentieths;
            said_at = progress_clock::now();
        }
    }
    std::uint64_t total = 0;
    for (std::size_t t = 0; t < threads; ++t) {
        workers[t].join();
        total += checked[t];
    }
    if (!mismatch_found) {
        say_how_far(total, holds, seconds_since(begun));
    }
    (void)std::fputs(last_line(part, stride, total,
                               mismatch_found ? "stopped at the first mismatch" : "no mismatch")
                         .c_str(),
                     stdout);
    return mismatch_found ? 1 : 0;
}
