/* The least a run of quarterwave can cost: a C program, linked against the C
 * library the usual dynamic way, that writes the introduction and the prompt
 * with one write(), reads the reply with one read() and writes the rest of
 * the report with a second write(). Its texts are the typical recorded
 * case's, which bench/startup.py writes into floor_report.h and checks this
 * program's output against, byte for byte, before comparing their costs. */
#include "floor_report.h"

#include <unistd.h>

int main(void)
{
    char reply[64];
    if (write(1, introduction, sizeof introduction) != (ssize_t)sizeof introduction) {
        return 3;
    }
    if (read(0, reply, sizeof reply) < 0) {
        return 2;
    }
    if (write(1, rest, sizeof rest) != (ssize_t)sizeof rest) {
        return 3;
    }
    return 0;
}
