// The whole run in memory on arbitrary reply bytes: it must end in a full
// report, a floating-point fault or the no-number path, never anything else.

#include "decimal_to_float.h"
#include "dialogue.h"
#include "dimensions.h"
#include "double_to_fixed.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char *const introduction = "          -= QUARTER WAVE VERTICAL =-\n\n"
                                 "This is a program that will return the Wavelength\n"
                                 "for a given frequency.  It will also give you the\n"
                                 "length in feet of a Quarter Wave Vertical for that frequency.\n"
                                 "The only information required is the freq in MHZ..\n\n\n"
                                 "Please enter frequency in MHZ. ->  "
                                 "\n\n";

[[noreturn]] void fail(const char *what, int status, const std::string &out, const std::string &err)
{
    std::fprintf(stderr, "run_fuzz: %s (status %d)\n--- out:\n%s\n--- err:\n%s\n", what, status,
                 out.c_str(), err.c_str());
    std::abort();
}

bool starts_with(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string fixed(float value, int decimals)
{
    return double_to_fixed(static_cast<double>(value), decimals).text;
}

// How the run must end, worked out from the reply without the dialogue.
struct expected_run {
    bool found = false;
    const char *fault_message = nullptr;  // set when the division faults
    std::string results;
    std::string pole;
};

expected_run expected_for(const std::uint8_t *data, std::size_t size)
{
    expected_run expected;
    std::size_t at = 0;
    decimal_number number;
    expected.found = scan_decimal([&]() -> int { return at < size ? data[at++] : -1; }, number);
    if (!expected.found) {
        return expected;
    }
    const float frequency = decimal_to_float(number);
    const dimensions_or_fault computed = compute_dimensions(frequency);
    if (computed.raised == fault::divide_by_zero) {
        expected.fault_message = "Floating point error: Divide by 0.\n";
        return expected;
    }
    if (computed.raised == fault::overflow) {
        expected.fault_message = "Floating point error: Overflow.\n";
        return expected;
    }
    const dimensions &antenna = computed.lengths;
    expected.results = "Design frequency in MHZ. ->  " + fixed(frequency, 1) +
                       "\nHeight of Vertical in feet ->  " + fixed(antenna.quarterwave, 1) +
                       "\n\nVerticals must have radials, they form the other half\n"
                       "of the antenna. They can be on the ground or buried..\n"
                       "Length of Radials in feet  ->  " +
                       fixed(antenna.radials, 1) + "\n";
    expected.pole =
        "        \t : <- vertical pole. " + fixed(antenna.quarterwave, 2) + " ft. high..\n";
    return expected;
}

// The contents of a memory stream, which is then closed.
std::string take(std::FILE *file, char *&buffer, std::size_t &length)
{
    std::fclose(file);
    std::string text(buffer, length);
    std::free(buffer);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const expected_run expected = expected_for(data, size);

    std::string reply(reinterpret_cast<const char *>(data), size);
    std::FILE *in = fmemopen(&reply[0], size, "r");
    if (in == nullptr) {
        std::abort();
    }
    char *out_buffer = nullptr;
    std::size_t out_length = 0;
    char *err_buffer = nullptr;
    std::size_t err_length = 0;
    std::FILE *out = open_memstream(&out_buffer, &out_length);
    std::FILE *err = open_memstream(&err_buffer, &err_length);
    if (out == nullptr || err == nullptr) {
        std::abort();
    }

    const int status = run_dialogue(in, out, err);
    std::fclose(in);
    const std::string out_text = take(out, out_buffer, out_length);
    const std::string err_text = take(err, err_buffer, err_length);

    if (expected.fault_message != nullptr) {
        if (status != 1 || out_text != introduction || err_text != expected.fault_message) {
            fail("a fault, but not the fault stop", status, out_text, err_text);
        }
        return 0;
    }
    if (!expected.found) {
        if (status != 2 || out_text != introduction) {
            fail("no number, but not the no-number path", status, out_text, err_text);
        }
        if (err_text.empty() || err_text.find('\n') != err_text.size() - 1) {
            fail("no number, but not one line on err", status, out_text, err_text);
        }
        // The reply itself never reaches the message raw.
        for (std::size_t i = 0; i + 1 < err_text.size(); ++i) {
            if (err_text[i] < ' ' || err_text[i] > '~') {
                fail("a control byte in the message", status, out_text, err_text);
            }
        }
        return 0;
    }
    if (status != 0 || !err_text.empty()) {
        fail("a number, but not a clean report", status, out_text, err_text);
    }
    const std::string head = introduction + expected.results;
    if (!starts_with(out_text, head)) {
        fail("the results block is not the one the reply gives", status, out_text, err_text);
    }
    if (out_text.find(expected.pole, head.size()) == std::string::npos) {
        fail("the pole label is not the one the reply gives", status, out_text, err_text);
    }
    return 0;
}
