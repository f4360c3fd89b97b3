#ifndef QUARTERWAVE_DIALOGUE_H
#define QUARTERWAVE_DIALOGUE_H

#include <cstdio>

// One whole run: the introduction and the prompt on `out_file`, the reply
// from `in`, then the results, the installation drawing and the advice on
// `out_file`, which is flushed before the reply is read and at the end.
// Returns the exit status, each failure with one line on `err` after the
// report is flushed: 0; 1 on a floating-point fault ("Floating point error:
// Divide by 0." or "...: Overflow."), after the two line ends that follow the
// reply; 2 when the reply could not be read or holds no number; 3 when
// `out_file` could not be written. Ends nothing: the caller decides what to
// do with the status.
int run_dialogue(std::FILE *in, std::FILE *out_file, std::FILE *err);

#endif
