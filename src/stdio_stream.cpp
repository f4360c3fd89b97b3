#include "stdio_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// A POSIX host may hand the program streams that someone else left
// non-blocking (an event loop that started it, a shell after such a
// program): a read or write that would block then fails with EAGAIN. The
// program waits for the stream instead, as it would on a blocking one.
// Windows has no such streams; the WASI module keeps to the imports it has,
// and its hosts give it streams that wait.
#if !defined(_WIN32) && !defined(__wasi__)
#define QUARTERWAVE_WAITS_FOR_STREAMS
#include <poll.h>
#endif

namespace {

stream standard_input;
stream standard_output;
stream standard_error;

void note_failure(stream &s)
{
    if (!s.failed) {
        s.failed = true;
        s.error = errno;
    }
}

// Whether the operation on `file` that has just failed may be tried again:
// one cut short by a signal (EINTR) at once, one that would have blocked
// once poll says the stream is ready for it. Otherwise errno is left as the
// failure set it.
bool ready_again(std::FILE *file, bool writing)
{
#ifdef QUARTERWAVE_WAITS_FOR_STREAMS
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
        pollfd ready{};
        ready.fd = fileno(file);
        ready.events = static_cast<short>(writing ? POLLOUT : POLLIN);
        while (poll(&ready, 1, -1) < 0) {
            if (errno != EINTR) {
                errno = error;
                return false;
            }
        }
    } else if (error != EINTR) {
        return false;
    }
    std::clearerr(file);
    return true;
#else
    (void)file;
    (void)writing;
    return false;
#endif
}

// A stream with no file descriptor (a memory stream) is no terminal.
bool is_terminal(std::FILE *file)
{
#ifdef _WIN32
    const int fd = _fileno(file);
    return fd >= 0 && _isatty(fd) != 0;
#else
    const int fd = fileno(file);
    return fd >= 0 && isatty(fd) != 0;
#endif
}

}  // namespace

stream stream_over(std::FILE *file)
{
    stream over{};
    over.file = file;
    over.at_once = is_terminal(file);
    return over;
}

standard_streams open_standard_streams()
{
    standard_input = stream_over(stdin);
    standard_output = stream_over(stdout);
    standard_error = stream_over(stderr);
#ifdef QUARTERWAVE_WAITS_FOR_STREAMS
    // Unbuffered, standard output tells how much of a text a write that
    // would have blocked took, so the rest goes out once the stream is
    // ready; a buffered one may drop what it held. The stream's own buffer
    // does the holding.
    std::setbuf(stdout, nullptr);
#endif
    return standard_streams{standard_input, standard_output, standard_error};
}

void stream_flush(stream &out)
{
    const char *text = out.buffer;
    std::size_t left = out.held;
    out.held = 0;
    while (left != 0) {
        const std::size_t written = std::fwrite(text, 1, left, out.file);
        if (written == left) {
            break;
        }
        if (!ready_again(out.file, true)) {
            note_failure(out);
            return;
        }
        text += written;
        left -= written;
    }
    // Where stdio buffers the file as well (Windows, WASI).
    if (std::fflush(out.file) != 0) {
        note_failure(out);
    }
}

void stream_put(stream &out, const char *text)
{
    for (std::size_t left = std::strlen(text); left != 0;) {
        if (out.held == sizeof out.buffer) {
            stream_flush(out);
        }
        const std::size_t taken = std::min(left, sizeof out.buffer - out.held);
        std::memcpy(out.buffer + out.held, text, taken);
        out.held += taken;
        text += taken;
        left -= taken;
    }
    if (out.at_once) {
        stream_flush(out);
    }
}

// The end of input and a failure both give EOF; only a failure sets the
// error flag.
int stream_get(stream &in)
{
    int c = std::getc(in.file);
    while (c == EOF && std::ferror(in.file) != 0) {
        if (!ready_again(in.file, false)) {
            note_failure(in);
            break;
        }
        c = std::getc(in.file);
    }
    return c;
}

const char *stream_failure(const stream &s)
{
    return s.failed ? std::strerror(s.error) : nullptr;
}
