#include "dialogue.h"
#include "dimensions.h"
#include "float_text.h"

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
    put(out, format_fixed(static_cast<double>(value), decimals).text);
}

void flush(report &out)
{
    if (std::fflush(out.file) != 0 || std::ferror(out.file) != 0) {
        note_failure(out);
    }
}

bool read_frequency(std::FILE *in, float &frequency)
{
    decimal_number number;
    if (!scan_decimal([in] { return std::getc(in); }, number)) {
        return false;
    }
    frequency = decimal_to_float(number);
    return true;
}

// Flushes the report and gives the exit status: 3 with a message when the
// report could not be written, otherwise `status`.
int finish(report &out, std::FILE *err, int status)
{
    flush(out);
    if (out.failed) {
        (void)std::fprintf(err, "quarterwave: the report could not be written: %s\n",
                           std::strerror(out.error));
        return 3;
    }
    return status;
}

}  // namespace

int run_dialogue(std::FILE *in, std::FILE *out_file, std::FILE *err)
{
    report out{out_file, false, 0};

    put(out, "          -= QUARTER WAVE VERTICAL =-\n\n");
    put(out, "This is a program that will return the Wavelength\n");
    put(out, "for a given frequency.  It will also give you the\n");
    put(out, "length in feet of a Quarter Wave Vertical for that frequency.\n");
    put(out, "The only information required is the freq in MHZ..\n\n\n");
    put(out, "Please enter frequency in MHZ. ->  ");
    flush(out);

    float frequency = 0;
    const bool have_frequency = read_frequency(in, frequency);
    put(out, "\n\n");
    if (!have_frequency) {
        const int status = finish(out, err, 2);
        if (status == 2) {
            (void)std::fputs("quarterwave: no frequency was read; "
                             "type a number of MHz, such as 14.2\n",
                             err);
        }
        return status;
    }

    const dimensions antenna = compute_dimensions(frequency);

    put(out, "Design frequency in MHZ. ->  ");
    put_fixed(out, frequency, 1);
    put(out, "\n");
    put(out, "Height of Vertical in feet ->  ");
    put_fixed(out, antenna.quarterwave, 1);
    put(out, "\n");
    put(out, "\nVerticals must have radials, they form the other half\n");
    put(out, "of the antenna. They can be on the ground or buried..\n");
    put(out, "Length of Radials in feet  ->  ");
    put_fixed(out, antenna.radials, 1);
    put(out, "\n");

    put(out, "\n        \t :\n");
    put(out, "        \t :\n");
    put(out, "        \t :\n");
    put(out, "        \t : <- vertical pole. ");
    put_fixed(out, antenna.quarterwave, 2);
    put(out, " ft. high..\n");
    put(out, "        \t :\n");
    put(out, "        \t :\n");
    put(out, "        \t :\n");
    put(out, "        \t U <- base must be insulated from ground.\n");
    put(out, " ------:-------\t      CENTER WIRE of COAX attaches here.\n");
    put(out, "       : <- ground rod\n");
    put(out, "       :    attach Radials and SHIELD of Coax here\n\n");

    put(out, "4 radials is the min., use as many as possible, ground\n");
    put(out, "rod should be at least 6 ft. long, and should be with in\n");
    put(out, "1 ft. of the vertical pole.. Great for DX...\n");
    put(out, "\n");
    put(out, "Written in standard C++.\n");
    put(out, "by the quarterwave authors\n");

    return finish(out, err, 0);
}
