#ifndef QUARTERWAVE_STDIO_STREAM_H
#define QUARTERWAVE_STDIO_STREAM_H

// The dialogue's streams (stream.h) on a hosted system: any stdio stream, so
// that tests and fuzzers can run the dialogue on memory or temporary files.

#include "stream.h"

#include <cstdio>

struct stream {
    std::FILE *file;
    bool failed;
    int error;  // errno of the first failure
};

// Nothing has failed yet, and `error` is read only once something has.
inline stream stream_over(std::FILE *file)
{
    stream over{};
    over.file = file;
    return over;
}

#endif
