#include "dimensions.h"
#include "float_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The first failure writing stdout, kept so that the report is not said to
// have been delivered when it was not.
bool write_failed = false;
int write_errno = 0;

void note_write_failure()
{
    if (!write_failed) {
        write_failed = true;
        write_errno = errno;
    }
}

void put(const char *text)
{
    if (std::fputs(text, stdout) == EOF) {
        note_write_failure();
    }
}

void put_fixed(float value, int decimals)
{
    put(format_fixed(static_cast<double>(value), decimals).c_str());
}

void flush_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        note_write_failure();
    }
}

bool stdout_is_terminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

bool read_frequency(float &frequency)
{
    decimal_number number;
    if (!scan_decimal([] { return std::getc(stdin); }, number)) {
        return false;
    }
    frequency = decimal_to_float(number);
    return true;
}

// Flushes stdout and gives the exit status: 3 with a message when the report
// could not be written, otherwise `status`.
int finish(int status)
{
    flush_output();
    if (write_failed) {
        (void)std::fprintf(stderr, "quarterwave: the report could not be written: %s\n",
                           std::strerror(write_errno));
        return 3;
    }
    return status;
}

} // namespace

int main()
{
    if (stdout_is_terminal()) {
        (void)std::setvbuf(stdout, nullptr, _IONBF, 0);
    }

    put("          -= QUARTER WAVE VERTICAL =-\n\n");
    put("This is a program that will return the Wavelength\n");
    put("for a given frequency.  It will also give you the\n");
    put("length in feet of a Quarter Wave Vertical for that frequency.\n");
    put("The only information required is the freq in MHZ..\n\n\n");
    put("Please enter frequency in MHZ. ->  ");
    flush_output();

    float frequency = 0;
    const bool have_frequency = read_frequency(frequency);
    put("\n\n");
    if (!have_frequency) {
        const int status = finish(2);
        if (status == 2) {
            (void)std::fputs("quarterwave: no frequency was read; "
                             "type a number of MHz, such as 14.2\n",
                             stderr);
        }
        return status;
    }

    const dimensions antenna = compute_dimensions(frequency);

    put("Design frequency in MHZ. ->  ");
    put_fixed(frequency, 1);
    put("\n");
    put("Height of Vertical in feet ->  ");
    put_fixed(antenna.quarterwave, 1);
    put("\n");
    put("\nVerticals must have radials, they form the other half\n");
    put("of the antenna. They can be on the ground or buried..\n");
    put("Length of Radials in feet  ->  ");
    put_fixed(antenna.radials, 1);
    put("\n");

    put("\n        \t :\n");
    put("        \t :\n");
    put("        \t :\n");
    put("        \t : <- vertical pole. ");
    put_fixed(antenna.quarterwave, 2);
    put(" ft. high..\n");
    put("        \t :\n");
    put("        \t :\n");
    put("        \t :\n");
    put("        \t U <- base must be insulated from ground.\n");
    put(" ------:-------\t      CENTER WIRE of COAX attaches here.\n");
    put("       : <- ground rod\n");
    put("       :    attach Radials and SHIELD of Coax here\n\n");

    put("4 radials is the min., use as many as possible, ground\n");
    put("rod should be at least 6 ft. long, and should be with in\n");
    put("1 ft. of the vertical pole.. Great for DX...\n");
    put("\n");
    put("Written in standard C++.\n");
    put("by the quarterwave authors\n");

    return finish(0);
}
