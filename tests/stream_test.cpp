// The hosted streams (stdio_stream.cpp) as the manual describes their
// delivery: anywhere but a terminal, what is written is held until it is
// flushed, and a text longer than the buffer still arrives whole and in
// order; on a terminal each text goes out as it is written.

#include "stdio_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if !defined(__wasi__)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// A memory stream and what has reached it.
struct memory_file {
    char *bytes = nullptr;
    std::size_t size = 0;
    std::FILE *file = open_memstream(&bytes, &size);

    ~memory_file()
    {
        (void)std::fclose(file);
        std::free(bytes);
    }
    std::string arrived() const
    {
        return std::string(bytes, size);
    }
};

TEST(StreamTest, HoldsWhatIsWrittenUntilItIsFlushed)
{
    memory_file memory;
    ASSERT_NE(memory.file, nullptr);
    stream out = stream_over(memory.file);
    stream_put(out, "Please enter frequency in MHZ. ->  ");
    stream_put(out, "\n\n");
    (void)std::fflush(memory.file);
    EXPECT_EQ(memory.arrived(), "");
    stream_flush(out);
    EXPECT_EQ(memory.arrived(), "Please enter frequency in MHZ. ->  \n\n");
    // Down to a single byte.
    stream_put(out, "\n");
    stream_flush(out);
    EXPECT_EQ(memory.arrived(), "Please enter frequency in MHZ. ->  \n\n\n");
    EXPECT_EQ(stream_failure(out), nullptr);
}

TEST(StreamTest, ATextLongerThanTheBufferArrivesWhole)
{
    memory_file memory;
    ASSERT_NE(memory.file, nullptr);
    stream out = stream_over(memory.file);
    std::string text;
    for (std::size_t i = 0; text.size() < 3 * stream_buffer_size; ++i) {
        text += std::to_string(i) + ' ';
    }
    stream_put(out, "head ");
    stream_put(out, text.c_str());
    stream_put(out, "tail");
    stream_flush(out);
    EXPECT_EQ(memory.arrived(), "head " + text + "tail");
}

#if !defined(__wasi__)
// WASI has no terminals to open.
TEST(StreamTest, OnATerminalEachTextGoesOutAsItIsWritten)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::FILE *terminal = std::fopen(ptsname(master), "w");
    ASSERT_NE(terminal, nullptr);
    stream out = stream_over(terminal);
    const std::string prompt = "Please enter frequency in MHZ. ->  ";
    stream_put(out, prompt.c_str());
    std::string shown;
    pollfd ready{master, POLLIN, 0};
    while (shown.size() < prompt.size() && poll(&ready, 1, 5000) > 0) {
        char chunk[64];
        const ssize_t count = read(master, chunk, sizeof chunk);
        if (count <= 0) {
            break;
        }
        shown.append(chunk, static_cast<std::size_t>(count));
    }
    EXPECT_EQ(shown, prompt);
    (void)std::fclose(terminal);
    close(master);
}
#endif

}  // namespace
