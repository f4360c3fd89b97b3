// Differential check of the reply reader: the input is a reply, matched
// against the grammar of " %f" written out again here, the matched token
// converted by strtof, and the two readings compared bit for bit.

#include "reply_grammar.h"
#include "float_bits.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool is_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The number the reply begins with, as plain text, or false when there is
// none. Written from the grammar, not from the reader: blanks, a sign,
// digits with at most one point and at least one digit, then an exponent
// only when digits follow the "e" and its sign.
bool match_number(const std::uint8_t *data, std::size_t size, std::string &token)
{
    std::size_t at = 0;
    while (at < size && is_blank(data[at])) {
        ++at;
    }
    const std::size_t start = at;
    if (at < size && (data[at] == '+' || data[at] == '-')) {
        ++at;
    }
    std::size_t digits = 0;
    while (at < size && is_digit(data[at])) {
        ++at;
        ++digits;
    }
    if (at < size && data[at] == '.') {
        ++at;
        while (at < size && is_digit(data[at])) {
            ++at;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    std::size_t end = at;
    if (at < size && (data[at] == 'e' || data[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < size && (data[exponent] == '+' || data[exponent] == '-')) {
            ++exponent;
        }
        if (exponent < size && is_digit(data[exponent])) {
            while (exponent < size && is_digit(data[exponent])) {
                ++exponent;
            }
            end = exponent;
        }
    }
    token.assign(reinterpret_cast<const char *>(data) + start, end - start);
    return true;
}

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

    std::string token;
    const bool reference_found = match_number(data, size, token);
    if (reader_found != reference_found) {
        disagree(reader_found ? "the reader found a number the grammar does not allow"
                              : "the reader found no number where the grammar has one",
                 0, 0);
    }
    if (!reader_found) {
        return 0;
    }
    // strtof is correctly rounded for any length of plain decimal text, gives
    // an infinity past the range and a zero of the right sign below it.
    char *end = nullptr;
    const float reference = std::strtof(token.c_str(), &end);
    if (end != token.c_str() + token.size()) {
        disagree("strtof did not take the whole token", 0, 0);
    }
    const float reader = decimal_to_float(number);
    if (bits_of(reader) != bits_of(reference)) {
        disagree("different floats", bits_of(reader), bits_of(reference));
    }
    return 0;
}
