#ifndef QUARTERWAVE_STDIO_STREAM_H
#define QUARTERWAVE_STDIO_STREAM_H

// The dialogue's streams (stream.h) on a hosted system: any stdio stream, so
// that tests and fuzzers can run the dialogue on memory or temporary files.

#include "stream.h"

#include <cstddef>
#include <cstdio>

// More than the longest report, so that output which is held leaves only
// where the dialogue flushes it.
const std::size_t stream_buffer_size = 4096;

struct stream {
    std::FILE *file;
    bool at_once;  // a terminal: each text is written as it comes
    bool failed;
    int error;         // errno of the first failure
    std::size_t held;  // bytes of `buffer` not written yet
    char buffer[stream_buffer_size];
};

// A stream over `file` on which nothing has failed yet; what is written to
// it is held until it is flushed, unless `file` is a terminal.
stream stream_over(std::FILE *file);

#endif
