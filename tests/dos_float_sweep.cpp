// The DOS layer's float helpers (dos/float.cpp) over every float the program
// can give them, each against this machine's own float arithmetic:
//   __mulsf3(x, 0.5f)    the halvings (g++ makes x / 2 a product by 0.5);
//   __eqsf2(x, 0.0f)     the comparison of the frequency with zero.
// Where the hardware gives a NaN the helper must give a quiet one (the sign
// and payload are each machine's own, and the program is never given a
// NaN); every other result must be the same bits.
// Usage: dos_float_sweep [--stride N]: every Nth pattern from 0 (and the
// last one); 1, the default, is all 2^32. Exit status 0 when every check
// passed, 1 at a mismatch (printed), 2 on a bad option.

#include "float_bits.h"
#include "float_helpers.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> mismatch_found{false};

bool report(std::uint32_t pattern, const char *helper, std::uint64_t got, std::uint64_t expected)
{
    if (!mismatch_found.exchange(true)) {
        (void)std::printf("pattern 0x%08" PRIX32 ": %s gave 0x%" PRIX64 ", the hardware 0x%" PRIX64
                          "\n",
                          pattern, helper, got, expected);
    }
    return false;
}

template <typename bits_type>
bool same(std::uint32_t pattern, const char *helper, bits_type got, bits_type expected)
{
    if (got == expected || (is_quiet_nan(got) && is_nan(expected))) {
        return true;
    }
    return report(pattern, helper, got, expected);
}

bool check(std::uint32_t pattern)
{
    const float x = float_from_bits(pattern);
    const int equal = __eqsf2(x, 0.0f) == 0 ? 1 : 0;
    const int hardware_equal = x == 0.0f ? 1 : 0;
    return same(pattern, "__mulsf3 by 0.5", bits_of(__mulsf3(x, 0.5f)), bits_of(x * 0.5f)) &&
           (equal == hardware_equal ||
            report(pattern, "__eqsf2 with 0 (1: equal)", static_cast<std::uint64_t>(equal),
                   static_cast<std::uint64_t>(hardware_equal)));
}

// Worker `index` of `count` takes every count-th stride step.
void sweep_share(std::uint64_t stride, unsigned index, unsigned count)
{
    const std::uint64_t last = 0xFFFFFFFFu;
    for (std::uint64_t pattern = stride * index; pattern <= last && !mismatch_found.load();
         pattern += stride * count) {
        (void)check(static_cast<std::uint32_t>(pattern));
    }
    if (index == 0) {
        (void)check(static_cast<std::uint32_t>(last));
    }
}

}  // namespace

int main(int argc, char **argv)
{
    std::uint64_t stride = 1;
    if (argc == 3 && std::strcmp(argv[1], "--stride") == 0) {
        char *end = nullptr;
        const unsigned long long value = std::strtoull(argv[2], &end, 10);
        stride = argv[2][0] >= '1' && argv[2][0] <= '9' && *end == '\0' && value <= 0xFFFFFFFFu
                     ? value
                     : 0;
    } else if (argc != 1) {
        stride = 0;
    }
    if (stride == 0) {
        (void)std::fprintf(stderr, "usage: dos_float_sweep [--stride N], N from 1 to 2^32 - 1\n");
        return 2;
    }
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned index = 0; index < count; ++index) {
        workers.emplace_back(sweep_share, stride, index, count);
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    if (mismatch_found.load()) {
        return 1;
    }
    if (stride == 1) {
        (void)std::printf("every float: each helper gave the hardware's result\n");
    } else {
        (void)std::printf("every %" PRIu64 "th float from 0, and the last: each helper gave the "
                          "hardware's result\n",
                          stride);
    }
    return 0;
}
