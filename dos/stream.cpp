// The dialogue's streams (stream.h) over DOS's standard handles, in text mode
// as DOS C compilers give it: "\n" is written as CR LF, CR LF is read as
// "\n", and Ctrl-Z ends the input.

#include "stream.h"
#include "dos.h"

#include <cstdint>

struct stream {
    std::uint16_t handle;
    bool unbuffered;
    int error;  // the first failure's DOS error code, 0 while none failed
    char *buffer;
    std::uint16_t size;    // of `buffer`
    std::uint16_t start;   // input: the next byte to read
    std::uint16_t length;  // bytes held
    bool ended;            // input: Ctrl-Z or the end was read
};

namespace {

// Not an error code of DOS's own: a write that took fewer bytes than it was
// given, which is how DOS tells of a full disk.
const int disk_full = -1;

// Standard output's holds the longest report after the prompt, CR LFs
// included, so that into a file the report takes two writes: up to the
// prompt, and the rest.
char input_buffer[512];
char output_buffer[1024];
char error_buffer[128];

stream standard_input{0, false, 0, input_buffer, sizeof input_buffer, 0, 0, false};
stream standard_output{1, false, 0, output_buffer, sizeof output_buffer, 0, 0, false};
stream standard_error{2, true, 0, error_buffer, sizeof error_buffer, 0, 0, false};

void note_failure(stream &s, int error)
{
    if (s.error == 0) {
        s.error = error;
    }
}

bool is_device(std::uint16_t handle)
{
    const int info = dos_device_info(handle);
    return info >= 0 && (info & 0x80) != 0;
}

}  // namespace

standard_streams open_standard_streams()
{
    standard_output.unbuffered = is_device(standard_output.handle);
    return standard_streams{standard_input, standard_output, standard_error};
}

void stream_flush(stream &out)
{
    if (out.length == 0) {
        return;
    }
    const int written = dos_write(out.handle, out.buffer, out.length);
    if (written < 0) {
        note_failure(out, -written);
    } else if (written < out.length) {
        note_failure(out, disk_full);
    }
    out.length = 0;
}

void stream_put(stream &out, const char *text)
{
    for (; *text != '\0'; ++text) {
        // Room for a CR LF.
        if (out.length + 2u > out.size) {
            stream_flush(out);
        }
        if (*text == '\n') {
            out.buffer[out.length++] = '\r';
        }
        out.buffer[out.length++] = *text;
    }
    if (out.unbuffered) {
        stream_flush(out);
    }
}

namespace {

// The next byte as read, before the text-mode rules; -1 at the end.
int next_byte(stream &in)
{
    if (in.start == in.length) {
        if (in.ended) {
            return -1;
        }
        const int count = dos_read(in.handle, in.buffer, in.size);
        if (count <= 0) {
            if (count < 0) {
                note_failure(in, -count);
            }
            in.ended = true;
            return -1;
        }
        in.start = 0;
        in.length = static_cast<std::uint16_t>(count);
    }
    return static_cast<unsigned char>(in.buffer[in.start++]);
}

}  // namespace

int stream_get(stream &in)
{
    const int c = next_byte(in);
    if (c == 0x1a) {
        in.ended = true;
        in.start = in.length;
        return -1;
    }
    if (c == '\r') {
        const int after = next_byte(in);
        if (after == '\n') {
            return '\n';
        }
        // A lone CR stays as it is; the byte after it is read next.
        if (after >= 0) {
            --in.start;
        }
    }
    return c;
}

namespace {

// "DOS error " and up to five digits.
char unnamed_error[16];

const char *dos_error_name(int error)
{
    switch (error) {
    case disk_full:
        return "No space left on device";
    case 5:
        return "Access denied";
    case 6:
        return "Invalid handle";
    case 19:
        return "Write-protected disk";
    case 21:
        return "Drive not ready";
    case 29:
        return "Write fault";
    case 30:
        return "Read fault";
    case 31:
        return "General failure";
    default:
        break;
    }
    const char prefix[] = "DOS error ";
    int at = 0;
    for (; prefix[at] != '\0'; ++at) {
        unnamed_error[at] = prefix[at];
    }
    char digits[6];
    (void)decimal_text(static_cast<std::uint16_t>(error), digits);
    for (int i = 0; digits[i] != '\0'; ++i) {
        unnamed_error[at++] = digits[i];
    }
    unnamed_error[at] = '\0';
    return unnamed_error;
}

}  // namespace

const char *stream_failure(const stream &s)
{
    return s.error == 0 ? nullptr : dos_error_name(s.error);
}
