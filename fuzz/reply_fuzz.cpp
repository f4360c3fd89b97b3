// Differential check of the reply reader: the input is a reply, read by the
// program and by the reference (proof/reference.h: the grammar written out
// again, the matched token converted by strtof), and the two readings
// compared bit for bit.

#include "float_bits.h"
#include "reference.h"
#include "reply_grammar.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void disagree(const char *what, std::uint32_t reader, std::uint32_t reference)
{
    std::fprintf(stderr, "reply_fuzz: %s: reader 0x%08X, strtof 0x%08X\n", what,
                 static_cast<unsigned>(reader), static_cast<unsigned>(reference));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::size_t at = 0;
    decimal_number number;
    const bool reader_found =
        scan_decimal([&]() -> int { return at < size ? data[at++] : -1; }, number);

    float from_strtof = 0.0f;
    const bool reference_found = reference::read_reply(data, size, from_strtof);
    if (reader_found != reference_found) {
        disagree(reader_found ? "the reader found a number the grammar does not allow"
                              : "the reader found no number where the grammar has one",
                 0, 0);
    }
    if (!reader_found) {
        return 0;
    }
    const float reader = decimal_to_float(number);
    if (bits_of(reader) != bits_of(from_strtof)) {
        disagree("different floats", bits_of(reader), bits_of(from_strtof));
    }
    return 0;
}
