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

inline stream stream_over(std::FILE *file)
{
    return stream{file, false, 0};
}

#endif
