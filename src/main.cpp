#include "dialogue.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool stdout_is_terminal()
{
#ifdef _WIN32
    const int terminal = _isatty(_fileno(stdout));
#else
    const int terminal = isatty(fileno(stdout));
#endif
    return terminal != 0;
}

}  // namespace

// The release inside the program, for `strings` or what(1) to find; the
// program itself takes no options to print it.
extern const char quarterwave_version[];
const char quarterwave_version[] = "@(#)quarterwave " QUARTERWAVE_VERSION;

// Takes no options: arguments are accepted and ignored.
int main()
{
    // On a terminal every text shows the moment it is written; into a pipe or
    // a file the report is buffered and written at the end.
    if (stdout_is_terminal()) {
        std::setbuf(stdout, nullptr);
    }
    return run_dialogue(stdin, stdout, stderr);
}
