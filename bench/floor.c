/* The least a run of quarterwave can cost: a C program, linked against the C
 * library the usual dynamic way, that reads the reply once and writes the
 * report for 14.2 with one write(). bench/startup.sh checks that its output is
 * the real program's, byte for byte, before comparing their costs. */
#include <unistd.h>

static const char report[] = "          -= QUARTER WAVE VERTICAL =-\n\n"
                             "This is a program that will return the Wavelength\n"
                             "for a given frequency.  It will also give you the\n"
                             "length in feet of a Quarter Wave Vertical for that frequency.\n"
                             "The only information required is the freq in MHZ..\n\n\n"
                             "Please enter frequency in MHZ. ->  "
                             "\n\n"
                             "Design frequency in MHZ. ->  14.2\n"
                             "Height of Vertical in feet ->  16.5\n"
                             "\nVerticals must have radials, they form the other half\n"
                             "of the antenna. They can be on the ground or buried..\n"
                             "Length of Radials in feet  ->  8.2\n"
                             "\n        \t :\n"
                             "        \t :\n"
                             "        \t :\n"
                             "        \t : <- vertical pole. 16.48 ft. high..\n"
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
                             "by the quarterwave authors\n";

int main(void)
{
    char reply[64];
    if (read(0, reply, sizeof reply) < 0) {
        return 2;
    }
    if (write(1, report, sizeof report - 1) != (ssize_t)(sizeof report - 1)) {
        return 3;
    }
    return 0;
}
