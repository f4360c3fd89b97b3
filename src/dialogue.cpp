#include "dialogue.h"
#include "dimensions.h"
#include "double_to_fixed.h"
#include "reply_grammar.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The report's stream and the first failure writing it, kept so that a report
// that was not delivered is not called a success.
struct report {
    std::FILE *file;
    bool failed;
    int error;
};

void note_failure(report &out)
{
    if (!out.failed) {
        out.failed = true;
        out.error = errno;
    }
}

void put(report &out, const char *text)
{
    if (std::fputs(text, out.file) == EOF) {
        note_failure(out);
    }
}

void put_fixed(report &out, float value, int decimals)
{
    put(out, double_to_fixed(static_cast<double>(value), decimals).text);
}

void flush(report &out)
{
    // A write that failed before this one was noted when it failed.
    if (std::fflush(out.file) != 0) {
        note_failure(out);
    }
}

enum class reading { number, no_number, failed };

struct reply {
    reading outcome;
    float frequency;  // when outcome is reading::number
    int error;        // errno, when outcome is reading::failed
};

// A failure to read is told apart from a reply that ran out: in both cases
// the reader sees the end of input, but only the first sets the error flag.
reply read_frequency(std::FILE *in)
{
    reply result{};
    decimal_number number;
    const bool found = scan_decimal([in] { return std::getc(in); }, number);
    if (std::ferror(in) != 0) {
        result.outcome = reading::failed;
        result.error = errno;
    } else if (found) {
        result.outcome = reading::number;
        result.frequency = decimal_to_float(number);
    } else {
        result.outcome = reading::no_number;
    }
    return result;
}

// Flushes the report and gives the exit status with its one line on `err`:
// 3 when the report could not be written, otherwise `status` and `message`
// (none when nullptr).
int finish(report &out, std::FILE *err, int status, const char *message)
{
    flush(out);
    if (out.failed) {
        (void)std::fprintf(err, "quarterwave: the report could not be written: %s\n",
                           std::strerror(out.error));
        return 3;
    }
    if (message != nullptr) {
        (void)std::fputs(message, err);
    }
    return status;
}

}  // namespace

int run_dialogue(std::FILE *in, std::FILE *out_file, std::FILE *err)
{
    report out{out_file, false, 0};

    put(out, "          -= QUARTER WAVE VERTICAL =-\n\n"
             "This is a program that will return the Wavelength\n"
             "for a given frequency.  It will also give you the\n"
             "length in feet of a Quarter Wave Vertical for that frequency.\n"
             "The only information required is the freq in MHZ..\n\n\n"
             "Please enter frequency in MHZ. ->  ");
    flush(out);

    const reply answer = read_frequency(in);
    put(out, "\n\n");
    if (answer.outcome == reading::failed) {
        char message[160];
        (void)std::snprintf(message, sizeof message,
                            "quarterwave: the reply could not be read: %s\n",
                            std::strerror(answer.error));
        return finish(out, err, 2, message);
    }
    if (answer.outcome == reading::no_number) {
        return finish(out, err, 2,
                      "quarterwave: no frequency was read; type a number of MHz, such as 14.2\n");
    }

    const float frequency = answer.frequency;
    const dimensions_or_fault computed = compute_dimensions(frequency);
    if (computed.raised == fault::divide_by_zero) {
        return finish(out, err, 1, "Floating point error: Divide by 0.\n");
    }
    if (computed.raised == fault::overflow) {
        return finish(out, err, 1, "Floating point error: Overflow.\n");
    }
    const dimensions &antenna = computed.lengths;

    put(out, "Design frequency in MHZ. ->  ");
    put_fixed(out, frequency, 1);
    put(out, "\nHeight of Vertical in feet ->  ");
    put_fixed(out, antenna.quarterwave, 1);
    put(out, "\n"
             "\nVerticals must have radials, they form the other half\n"
             "of the antenna. They can be on the ground or buried..\n"
             "Length of Radials in feet  ->  ");
    put_fixed(out, antenna.radials, 1);
    put(out, "\n"
             "\n        \t :\n"
             "        \t :\n"
             "        \t :\n"
             "        \t : <- vertical pole. ");
    put_fixed(out, antenna.quarterwave, 2);
    put(out, " ft. high..\n"
             "        \t :\n"
             "        \t :\n"
             "        \t :\n"
             "        \t U <- base must be insulated from ground.\n"
             " ------:-------\t      CENTER WIRE of COAX attaches here.\n"
             "       : <- ground rod\n"
             "       :    attach Radials and SHIELD of Coax here\n\n"
             "4 radials is the min., use as many as possible, ground\n"
             "rod should be at least 6 ft. long, and should be with in\n"
             "1 ft. of the vertical pole.. Great for DX...\n"
             "\n"
             "Written in standard C++.\n"
             "by the quarterwave authors\n");

    return finish(out, err, 0, nullptr);
}
