#ifndef QUARTERWAVE_DIALOGUE_H
#define QUARTERWAVE_DIALOGUE_H

#include "stream.h"

// One whole run: the introduction and the prompt on `out`, the reply from
// `in`, then the results, the installation drawing and the advice on `out`,
// which is flushed before the reply is read and at the end.
// Returns the exit status, each failure with one line on `err` after the
// report is flushed: 0; 1 on a floating-point fault ("Floating point error:
// Divide by 0." or "...: Overflow."), after the two line ends that follow the
// reply; 2 when the reply could not be read or holds no number; 3 when
// `out` could not be written, with the system's reason. Ends nothing: the
// caller decides what to do with the status.
int run_dialogue(stream &in, stream &out, stream &err);

#endif
