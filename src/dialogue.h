#ifndef QUARTERWAVE_DIALOGUE_H
#define QUARTERWAVE_DIALOGUE_H

#include <cstdio>

// One whole run: the introduction and the prompt on `out`, the reply from
// `in`, then the results, the installation drawing and the advice on `out`.
// `out` is flushed before the reply is read. Returns the exit status: 0, 2
// when no number could be read, 3 when `out` could not be written (each with
// one line on `err`). A fault in the arithmetic ends the process instead.
int run_dialogue(std::FILE *in, std::FILE *out, std::FILE *err);

#endif
