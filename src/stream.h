#ifndef QUARTERWAVE_STREAM_H
#define QUARTERWAVE_STREAM_H

// The three standard streams as the dialogue uses them: the one thing each
// platform supplies. Hosted systems give them over stdio (stdio_stream.cpp),
// DOS over its file handles (dos/). Both are text streams: "\n" is written as
// the platform's line end and its line end is read as "\n".
//
// A stream remembers its first failure, so that output that was not
// delivered is not taken for a success.
struct stream;

// Standard input, output and error, opened once by main. What is written to
// a terminal goes out at once; anywhere else it is held until it is flushed
// (or the stream's buffer fills). The dialogue flushes standard output
// before it waits for the reply and at the end.
struct standard_streams {
    stream &in;
    stream &out;
    stream &err;
};
standard_streams open_standard_streams();

// Writes `text`; a failure is remembered.
void stream_put(stream &out, const char *text);

// Writes out whatever is buffered; a failure is remembered.
void stream_flush(stream &out);

// The next byte of input as an unsigned char, or a negative value at the end
// of input or when it could not be read (the failure is remembered).
int stream_get(stream &in);

// The system's reason for the first failure, or nullptr while none failed.
const char *stream_failure(const stream &s);

#endif
