// The whole run in memory on arbitrary reply bytes, held against the
// reference (proof/reference.h), which shares no code with the program: the
// exit status, the whole stdout and the whole stderr must be the ones it
// gives for the reply.

#include "dialogue.h"
#include "reference.h"
#include "stdio_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const char *what, const reference::run &expected, int status,
                       const std::string &out, const std::string &err)
{
    std::fprintf(stderr,
                 "run_fuzz: %s\n--- expected status %d, got %d\n--- expected out:\n%s\n"
                 "--- got out:\n%s\n--- expected err:\n%s\n--- got err:\n%s\n",
                 what, expected.status, status, expected.out.c_str(), out.c_str(),
                 expected.err.c_str(), err.c_str());
    std::abort();
}

// The contents of a memory stream, which is then closed.
std::string take(std::FILE *file, char *&buffer, std::size_t &length)
{
    std::fclose(file);
    std::string text(buffer, length);
    std::free(buffer);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const reference::texts texts = reference::recorded_texts();
    const reference::run expected = reference::expected_run(texts, data, size);

    std::string reply(reinterpret_cast<const char *>(data), size);
    std::FILE *in = fmemopen(&reply[0], size, "r");
    if (in == nullptr) {
        std::abort();
    }
    char *out_buffer = nullptr;
    std::size_t out_length = 0;
    char *err_buffer = nullptr;
    std::size_t err_length = 0;
    std::FILE *out = open_memstream(&out_buffer, &out_length);
    std::FILE *err = open_memstream(&err_buffer, &err_length);
    if (out == nullptr || err == nullptr) {
        std::abort();
    }

    stream in_stream = stream_over(in);
    stream out_stream = stream_over(out);
    stream err_stream = stream_over(err);
    const int status = run_dialogue(in_stream, out_stream, err_stream);
    std::fclose(in);
    const std::string out_text = take(out, out_buffer, out_length);
    const std::string err_text = take(err, err_buffer, err_length);

    if (status != expected.status) {
        fail("not the exit status the reply gives", expected, status, out_text, err_text);
    }
    if (out_text != expected.out) {
        fail("not the stdout the reply gives", expected, status, out_text, err_text);
    }
    if (err_text != expected.err) {
        fail("not the stderr the reply gives", expected, status, out_text, err_text);
    }
    return 0;
}
