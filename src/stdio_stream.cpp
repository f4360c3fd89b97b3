#include "stdio_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

stream standard_input{nullptr, false, 0};
stream standard_output{nullptr, false, 0};
stream standard_error{nullptr, false, 0};

bool stdout_is_terminal()
{
#ifdef _WIN32
    const int terminal = _isatty(_fileno(stdout));
#else
    const int terminal = isatty(fileno(stdout));
#endif
    return terminal != 0;
}

void note_failure(stream &s)
{
    if (!s.failed) {
        s.failed = true;
        s.error = errno;
    }
}

}  // namespace

standard_streams open_standard_streams()
{
    standard_input.file = stdin;
    standard_output.file = stdout;
    standard_error.file = stderr;
    if (stdout_is_terminal()) {
        std::setbuf(stdout, nullptr);
    }
    return standard_streams{standard_input, standard_output, standard_error};
}

void stream_put(stream &out, const char *text)
{
    if (std::fputs(text, out.file) == EOF) {
        note_failure(out);
    }
}

void stream_flush(stream &out)
{
    if (std::fflush(out.file) != 0) {
        note_failure(out);
    }
}

// The end of input and a failure both give EOF; only a failure sets the
// error flag.
int stream_get(stream &in)
{
    const int c = std::getc(in.file);
    if (c == EOF && std::ferror(in.file) != 0) {
        note_failure(in);
    }
    return c;
}

const char *stream_failure(const stream &s)
{
    return s.failed ? std::strerror(s.error) : nullptr;
}
