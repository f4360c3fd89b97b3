// The built program as a process: what a user on a terminal, or a program
// driving it over pipes, actually sees.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char *const prompt = "Please enter frequency in MHZ. ->  ";
const int timeout_ms = 20000;

// The program's command line: through the emulator, if any, when cross built.
const char *const command[] = {QUARTERWAVE_EMULATOR QUARTERWAVE_PROGRAM, nullptr};

// What the recorded case with a role holds (its reply, stdout or stderr), as
// the build wrote it out from the transcript table.
std::string recorded(const std::string &role, const std::string &part)
{
    const std::string path = std::string(QUARTERWAVE_RECORDED) + "/" + role + "." + part;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
    }
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Reads from fd until `wanted` has arrived, the stream ends or time runs out;
// returns whether `wanted` arrived.
bool read_until(int fd, const std::string &wanted, std::string &got)
{
    while (got.find(wanted) == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, timeout_ms) <= 0) {
            return false;
        }
        char chunk[4096];
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count <= 0) {
            return false;  // end of file, or EIO once a terminal's other side has closed
        }
        got.append(chunk, static_cast<std::size_t>(count));
    }
    return true;
}

// Reads fd to its end, however long the program is silent: a huge reply under
// an emulator on a busy machine can take longer than any limit chosen here,
// and closing the pipe early would fail the program's report instead. ctest's
// own limit catches a hang.
std::string read_rest(int fd, std::string got = "")
{
    char chunk[4096];
    ssize_t count = 0;
    while ((count = read(fd, chunk, sizeof chunk)) > 0) {
        got.append(chunk, static_cast<std::size_t>(count));
    }
    return got;
}

void write_all(int fd, const char *text, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = write(fd, text + done, size - done);
        ASSERT_GT(count, 0) << "write failed: errno " << errno;
        done += static_cast<std::size_t>(count);
    }
}

void write_all(int fd, const std::string &text)
{
    write_all(fd, text.data(), text.size());
}

struct run {
    pid_t pid;
    int in;   // the program's stdin, to write to; -1 when not a pipe
    int out;  // its stdout, to read from; -1 when not a pipe
    int err;  // its stderr, to read from; -1 when not a pipe
};

// Where the program's standard streams come from.
struct streams {
    const char *terminal = nullptr;    // all three on this terminal, none on a pipe
    const char *stdin_path = nullptr;  // stdin opened from this path
    bool stdin_closed = false;
    bool stdout_closed = false;
    // As an event loop may leave them: reads and writes that would block fail.
    bool stdin_nonblocking = false;
    bool stdout_nonblocking = false;
    // Room left in stdout's pipe when the program starts (shrunk to a page
    // where the system allows), the rest filled with '.'; -1: empty.
    int stdout_room = -1;
    bool sigpipe_ignored = false;  // as the program inherits it
    // Stdout written to this file, under a file-size limit of 0 bytes.
    const char *stdout_limited_file = nullptr;
    bool sigxfsz_ignored = false;  // as the program inherits it
    // Stdout and stderr on one socket that keeps each write a record of its
    // own, in the order written, rather than on two pipes.
    bool records = false;
};

// Bytes written into stdout's pipe before the program starts (stdout_room).
std::string stdout_filler;

// Starts the program: each standard stream on a pipe unless `how` says
// otherwise. Every test starts it here.
run start(const streams &how = streams{})
{
    // A program that stops reading early must fail the test, not kill it.
    (void)std::signal(SIGPIPE, SIG_IGN);
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    const bool piped_in = how.terminal == nullptr && how.stdin_path == nullptr && !how.stdin_closed;
    const bool piped_out =
        how.terminal == nullptr && !how.stdout_closed && how.stdout_limited_file == nullptr;
    const bool piped_err = how.terminal == nullptr && !how.records;
    if ((piped_in && pipe(in) != 0) ||
        (piped_out &&
         (how.records ? socketpair(AF_UNIX, SOCK_SEQPACKET, 0, out) : pipe(out)) != 0) ||
        (piped_err && pipe(err) != 0)) {
        std::abort();
    }
    if ((how.stdin_nonblocking && fcntl(in[0], F_SETFL, O_NONBLOCK) != 0) ||
        (how.stdout_nonblocking && fcntl(out[1], F_SETFL, O_NONBLOCK) != 0)) {
        std::abort();
    }
    stdout_filler.clear();
    if (how.stdout_room >= 0) {
#ifdef F_SETPIPE_SZ
        (void)fcntl(out[1], F_SETPIPE_SZ, 4096);
        stdout_filler.assign(
            static_cast<std::size_t>(fcntl(out[1], F_GETPIPE_SZ) - how.stdout_room), '.');
        if (write(out[1], stdout_filler.data(), stdout_filler.size()) !=
            static_cast<ssize_t>(stdout_filler.size())) {
            std::abort();
        }
#else
        // Where a pipe's size cannot be set, filled to the last byte.
        while (write(out[1], ".", 1) == 1) {
            stdout_filler += '.';
        }
#endif
    }
    const pid_t pid = fork();
    if (pid == 0) {
        (void)std::signal(SIGPIPE, how.sigpipe_ignored ? SIG_IGN : SIG_DFL);
        (void)std::signal(SIGXFSZ, how.sigxfsz_ignored ? SIG_IGN : SIG_DFL);
        if (how.terminal != nullptr) {
            setsid();
            const int terminal = open(how.terminal, O_RDWR);
            if (terminal < 0) {
                _exit(126);
            }
            for (const int fd : {0, 1, 2}) {
                dup2(terminal, fd);
            }
            close(terminal);
        }
        if (piped_in) {
            dup2(in[0], 0);
        } else if (how.stdin_path != nullptr || how.stdin_closed) {
            close(0);
            if (how.stdin_path != nullptr && open(how.stdin_path, O_RDONLY) != 0) {
                _exit(126);
            }
        }
        if (piped_out) {
            dup2(out[1], 1);
        } else if (how.stdout_closed) {
            close(1);
        } else if (how.stdout_limited_file != nullptr) {
            close(1);
            const rlimit nothing{0, 0};
            if (open(how.stdout_limited_file, O_WRONLY | O_CREAT | O_TRUNC, 0600) != 1 ||
                setrlimit(RLIMIT_FSIZE, &nothing) != 0) {
                _exit(126);
            }
        }
        if (piped_err) {
            dup2(err[1], 2);
        } else if (how.records) {
            dup2(out[1], 2);
        }
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        execv(command[0], const_cast<char *const *>(command));
        _exit(127);
    }
    for (const int fd : {in[0], out[1], err[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    return run{pid, in[1], out[0], err[0]};
}

// Waits for the program; gives its status as a shell does (128 plus the
// signal's number when a signal ended it; -1 if it could not be waited for)
// its peak resident size in KiB and the processor time it took, in ms.
int finish(const run &r, long *peak_kib = nullptr, long *cpu_ms = nullptr)
{
    for (const int fd : {r.out, r.err}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    int status = 0;
    rusage usage{};
    if (wait4(r.pid, &status, 0, &usage) != r.pid) {
        return -1;
    }
    if (peak_kib != nullptr) {
        *peak_kib = usage.ru_maxrss;
    }
    if (cpu_ms != nullptr) {
        const timeval &user = usage.ru_utime;
        const timeval &system = usage.ru_stime;
        *cpu_ms = (user.tv_sec + system.tv_sec) * 1000 + (user.tv_usec + system.tv_usec) / 1000;
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessTest, OverPipesThePromptArrivesBeforeTheReply)
{
    const std::string expected = recorded("typical", "stdout");
    const std::string introduction =
        expected.substr(0, expected.find(prompt) + std::string(prompt).size());
    const run r = start();
    std::string got;
    ASSERT_TRUE(read_until(r.out, prompt, got)) << "no prompt before the reply; got: " << got;
    EXPECT_EQ(got, introduction);
    write_all(r.in, recorded("typical", "reply"));
    close(r.in);
    const std::string output = read_rest(r.out, got);
    const std::string errors = read_rest(r.err);
    EXPECT_EQ(finish(r), 0);
    EXPECT_EQ(output, expected);
    EXPECT_EQ(errors, "");
}

TEST(ProcessTest, OnATerminalThePromptShowsBeforeTheReplyIsTyped)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    ASSERT_EQ(fcntl(master, F_SETFD, FD_CLOEXEC), 0);  // the program gets the other side only
    const std::string terminal = ptsname(master);
    streams on_terminal;
    on_terminal.terminal = terminal.c_str();
    const run r = start(on_terminal);
    std::string got;
    const bool prompted = read_until(master, prompt, got);
    if (prompted) {
        write_all(master, recorded("typical", "reply"));
    }
    const std::string screen = read_rest(master, got);
    close(master);
    const int status = finish(r);
    ASSERT_TRUE(prompted) << "no prompt on the terminal; got: " << got;
    EXPECT_EQ(status, 0);

    // The terminal shows CR LF line ends and echoes the typed reply after the
    // prompt; apart from that it is the report as written to a pipe.
    std::string shown;
    for (const char c : screen) {
        if (c != '\r') {
            shown += c;
        }
    }
    std::string expected = recorded("typical", "stdout");
    const std::size_t after_prompt = expected.find(prompt) + std::string(prompt).size();
    expected.insert(after_prompt, recorded("typical", "reply"));
    EXPECT_EQ(shown, expected);
    EXPECT_NE(screen.find("\r\n"), std::string::npos);
}

TEST(ProcessTest, ClosedStdoutIsReportedAsAFailure)
{
    streams closed_stdout;
    closed_stdout.stdout_closed = true;
    const run r = start(closed_stdout);
    write_all(r.in, recorded("typical", "reply"));
    close(r.in);
    const std::string errors = read_rest(r.err);
    EXPECT_EQ(finish(r), 3);
    EXPECT_EQ(errors, "quarterwave: the report could not be written: Bad file descriptor\n");
}

// A reply that cannot be read is not an empty one: the system's reason is
// named, and stdout is what an empty reply gives.
TEST(ProcessTest, AReplyThatCannotBeReadIsNamedWithItsReason)
{
    struct unreadable_case {
        const char *stdin_path;  // nullptr: stdin closed
        const char *reason;
    };
    const unreadable_case cases[] = {
        {QUARTERWAVE_RECORDED, "Is a directory"},
        {nullptr, "Bad file descriptor"},
    };
    for (const unreadable_case &c : cases) {
        streams unreadable;
        unreadable.stdin_path = c.stdin_path;
        unreadable.stdin_closed = c.stdin_path == nullptr;
        const run r = start(unreadable);
        const std::string output = read_rest(r.out);
        const std::string errors = read_rest(r.err);
        const char *stdin_kind = c.stdin_path != nullptr ? "a directory" : "closed";
        EXPECT_EQ(finish(r), 2) << "stdin " << stdin_kind;
        EXPECT_EQ(output, recorded("no-reply", "stdout")) << "stdin " << stdin_kind;
        EXPECT_EQ(errors,
                  std::string("quarterwave: the reply could not be read: ") + c.reason + "\n")
            << "stdin " << stdin_kind;
    }
}

// Long enough for the program to try the stream that is not ready, and to
// show in its processor time if it tried again and again instead of waiting.
const int pause_ms = 150;

void pause_briefly()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
}

// A stream left non-blocking is waited for, without spinning: the reply
// typed slowly, in two parts, well after the program has started to read,
// and the report comes while stdin is still open.
TEST(ProcessTest, NonBlockingStdinWaitsForASlowWriter)
{
    streams nonblocking;
    nonblocking.stdin_nonblocking = true;
    const run r = start(nonblocking);
    std::string got;
    ASSERT_TRUE(read_until(r.out, prompt, got)) << "no prompt; got: " << got;
    const std::string reply = recorded("typical", "reply");
    for (const std::string &part :
         {reply.substr(0, reply.size() / 2), reply.substr(reply.size() / 2)}) {
        pause_briefly();
        write_all(r.in, part);
    }
    const std::string expected = recorded("typical", "stdout");
    const bool reported = read_until(r.out, expected, got);
    close(r.in);
    const std::string output = read_rest(r.out, got);
    const std::string errors = read_rest(r.err);
    long cpu_ms = 0;
    EXPECT_EQ(finish(r, nullptr, &cpu_ms), 0);
    EXPECT_TRUE(reported) << "no report before stdin was closed";
    EXPECT_EQ(output, expected);
    EXPECT_EQ(errors, "");
    EXPECT_LT(cpu_ms, pause_ms / 2) << "busy while waiting";
}

// ... and so is a non-blocking stdout whose pipe is nearly full and whose
// reader comes late: the whole report arrives after what the pipe held.
TEST(ProcessTest, NonBlockingStdoutWaitsForALateReader)
{
    streams nearly_full;
    nearly_full.stdout_nonblocking = true;
    nearly_full.stdout_room = 64;
    const run r = start(nearly_full);
    const std::string filler = stdout_filler;
    write_all(r.in, recorded("typical", "reply"));
    close(r.in);
    pause_briefly();
    const std::string output = read_rest(r.out);
    const std::string errors = read_rest(r.err);
    long cpu_ms = 0;
    EXPECT_EQ(finish(r, nullptr, &cpu_ms), 0);
    EXPECT_EQ(output.compare(0, filler.size(), filler), 0) << "what the pipe held is lost";
    EXPECT_EQ(output.substr(std::min(filler.size(), output.size())), recorded("typical", "stdout"));
    EXPECT_EQ(errors, "");
    EXPECT_LT(cpu_ms, pause_ms / 2) << "busy while waiting";
}

// A reader that has gone: the program ends by SIGPIPE as Unix tools do, or,
// when it was started with SIGPIPE ignored, fails its write with status 3.
TEST(ProcessTest, AReaderThatHasGoneEndsTheProgramBySigpipe)
{
    for (const bool ignored : {false, true}) {
        streams gone;
        gone.sigpipe_ignored = ignored;
        const char *inherited = ignored ? "SIGPIPE ignored" : "SIGPIPE default";
        const run r = start(gone);
        close(r.out);
        const run waited{r.pid, r.in, -1, r.err};
        // The reply, which cannot be sent once the program has ended.
        const std::string reply = recorded("typical", "reply");
        if (write(r.in, reply.data(), reply.size()) < 0) {
            EXPECT_EQ(errno, EPIPE) << inherited;
        }
        close(r.in);
        const std::string errors = read_rest(r.err);
        EXPECT_EQ(finish(waited), ignored ? 3 : 128 + SIGPIPE) << inherited;
        EXPECT_EQ(errors,
                  ignored ? "quarterwave: the report could not be written: Broken pipe\n" : "")
            << inherited;
    }
}

// A file-size limit that stops the report (ulimit -f 0): the program ends by
// SIGXFSZ, or, when it was started with SIGXFSZ ignored, fails its write with
// status 3, as with a reader that has gone.
TEST(ProcessTest, AFileSizeLimitEndsTheProgramBySigxfsz)
{
    const std::string file = ::testing::TempDir() + "quarterwave-limited-stdout";
    for (const bool ignored : {false, true}) {
        streams limited;
        limited.stdout_limited_file = file.c_str();
        limited.sigxfsz_ignored = ignored;
        const char *inherited = ignored ? "SIGXFSZ ignored" : "SIGXFSZ default";
        const run r = start(limited);
        // The reply, which cannot be sent if the program has ended first.
        const std::string reply = recorded("typical", "reply");
        if (write(r.in, reply.data(), reply.size()) < 0) {
            EXPECT_EQ(errno, EPIPE) << inherited;
        }
        close(r.in);
        const std::string errors = read_rest(r.err);
        EXPECT_EQ(finish(r), ignored ? 3 : 128 + SIGXFSZ) << inherited;
        EXPECT_EQ(errors,
                  ignored ? "quarterwave: the report could not be written: File too large\n" : "")
            << inherited;
    }
    (void)std::remove(file.c_str());
}

// Each write the program made to `fd` (its stdout and stderr, started with
// `records`), in order, until it closes it.
std::vector<std::string> records_of(int fd)
{
    std::vector<std::string> records;
    std::vector<char> record(1 << 16);
    ssize_t count = 0;
    while ((count = recv(fd, record.data(), record.size(), 0)) > 0) {
        records.emplace_back(record.data(), static_cast<std::size_t>(count));
    }
    return records;
}

// Output that goes to no terminal is held: stdout gets two writes, the
// introduction with the prompt as the program waits for the reply and the
// rest at the end, and a failure's line is one write to stderr after them.
// The longest report (every length 39 digits and a sign) still takes one.
TEST(ProcessTest, HeldOutputLeavesInTwoWritesThenStderrsLine)
{
    struct delivery_case {
        const char *reply;
        int status;
        const char *rest_begins;
        const char *error;  // stderr's one write, or nullptr for none
    };
    const delivery_case cases[] = {
        {"14.2\n", 0, "\n\nDesign frequency in MHZ. ->  14.2\n", nullptr},
        {"-1.376e-36\n", 0, "\n\nDesign frequency in MHZ. ->  -0.0\n", nullptr},
        {"0\n", 1, "\n\n", "Floating point error: Divide by 0.\n"},
        {"abc\n", 2, "\n\n",
         "quarterwave: no frequency was read; type a number of MHz, such as 14.2\n"},
    };
    for (const delivery_case &c : cases) {
        streams socket;
        socket.records = true;
        const run r = start(socket);
        write_all(r.in, c.reply);
        close(r.in);
        const std::vector<std::string> writes = records_of(r.out);
        EXPECT_EQ(finish(r), c.status) << "reply " << c.reply;
        ASSERT_EQ(writes.size(), c.error == nullptr ? 2u : 3u) << "reply " << c.reply;
        const std::string &first = writes[0];
        const std::size_t prompt_size = std::strlen(prompt);
        EXPECT_TRUE(first.size() >= prompt_size &&
                    first.compare(first.size() - prompt_size, prompt_size, prompt) == 0)
            << "reply " << c.reply << ", the first write: " << first;
        EXPECT_EQ(writes[1].compare(0, std::strlen(c.rest_begins), c.rest_begins), 0)
            << "reply " << c.reply << ", the second write: " << writes[1];
        if (c.error != nullptr) {
            EXPECT_EQ(writes[2], c.error) << "reply " << c.reply;
        }
    }
}

// Feeds `head`, then `count` copies of `filler`, then `tail`, from a thread,
// so that the program reads while the reply is still being produced. Nothing
// here may grow with `count`: a child's peak resident size starts from this
// process's at the fork.
std::string run_with_long_reply(const std::string &head, long long count, char filler,
                                const std::string &tail, int &status, long &peak_kib,
                                std::string &errors)
{
    const run r = start();
    std::thread writer([&] {
        write_all(r.in, head);
        const std::string block(1 << 16, filler);
        for (long long left = count; left > 0; left -= static_cast<long long>(block.size())) {
            const std::size_t size = left < static_cast<long long>(block.size())
                                         ? static_cast<std::size_t>(left)
                                         : block.size();
            write_all(r.in, block.data(), size);
        }
        write_all(r.in, tail);
        close(r.in);
    });
    const std::string output = read_rest(r.out);
    errors = read_rest(r.err);
    writer.join();
    status = finish(r, &peak_kib);
    return output;
}

TEST(ProcessTest, HugeRepliesAreReadInBoundedMemory)
{
    int status = 0;
    std::string errors;
    long baseline_kib = 0;
    const std::string typical =
        run_with_long_reply(recorded("typical", "reply"), 0, ' ', "", status, baseline_kib, errors);
    ASSERT_EQ(status, 0) << errors;
    ASSERT_EQ(typical, recorded("typical", "stdout"));

    // A hundred million digits (2^25 under emulation): 10^huge scaled back to
    // 10 MHz.
    const long long huge = QUARTERWAVE_LONG_REPLY;
    long digits_kib = 0;
    const std::string ten = run_with_long_reply(
        "1", huge, '0', "e-" + std::to_string(huge - 1) + "\n", status, digits_kib, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(ten.find("Design frequency in MHZ. ->  10.0\n"), std::string::npos);
    EXPECT_NE(ten.find("Height of Vertical in feet ->  23.4\n"), std::string::npos);
    EXPECT_NE(ten.find("Length of Radials in feet  ->  11.7\n"), std::string::npos);
    EXPECT_NE(ten.find("vertical pole. 23.40 ft. high..\n"), std::string::npos);

    // As many empty lines before the number.
    long blank_kib = 0;
    const std::string blank = run_with_long_reply("", huge, '\n', recorded("typical", "reply"),
                                                  status, blank_kib, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(blank, recorded("typical", "stdout"));

    std::cout << "peak resident KiB: typical " << baseline_kib << ", " << huge << " digits "
              << digits_kib << ", " << huge << " empty lines " << blank_kib << "\n";
    EXPECT_LE(digits_kib, baseline_kib + 1024);
    EXPECT_LE(blank_kib, baseline_kib + 1024);
}

}  // namespace
