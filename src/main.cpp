#include "dialogue.h"
#include "quarterwave_version.h"
#include "stream.h"

// The release inside the program, for `strings` or what(1) to find; the
// program itself takes no options to print it.
extern const char quarterwave_version[];
const char quarterwave_version[] = "@(#)quarterwave " QUARTERWAVE_VERSION;

// Takes no options: arguments are accepted and ignored.
int main()
{
    const standard_streams streams = open_standard_streams();
    return run_dialogue(streams.in, streams.out, streams.err);
}
