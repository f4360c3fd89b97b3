// The test launcher, LAUNCH.COM: runs a program in DOS with its standard
// input, output and error on files and records its exit status, which
// DOSBox's shell cannot do (it has no "2>", and DOSBox's own exit status is
// not the program's):
//
//   LAUNCH PROGRAM.COM INPUT OUTPUT [PARAGRAPHS]
//
// runs PROGRAM.COM reading INPUT and writing OUTPUT and ERR.TXT, and writes
// its exit status in decimal to RC.TXT (or what went wrong, in words). An
// INPUT or OUTPUT of "-" leaves that handle closed. With PARAGRAPHS, no more
// than that many 16-byte paragraphs of memory are left free for the program.

#include "dos.h"

#include <cstdint>

// The command tail in the PSP: a length byte, the text, a CR (com.ld).
extern const char psp_command_tail[128];

// Where the stack pointer waits while the program runs: DOS 2 keeps no
// register across 4Bh but CS:IP, so it is found again through CS.
[[gnu::used]] std::uint32_t launch_saved_stack asm("launch_saved_stack");

namespace {

// 3Dh: open a file for reading.
int dos_open(const char *path)
{
    return dos_call(0x3d00, 0, 0, path);
}

// 3Ch: create a file, or empty it.
int dos_create(const char *path)
{
    return dos_call(0x3c00, 0, 0, path);
}

// 3Eh: close a handle.
void dos_close(std::uint16_t handle)
{
    (void)dos_call(0x3e00, handle, 0, nullptr);
}

// 46h: make `target` another handle of what `handle` names.
int dos_force_duplicate(std::uint16_t handle, std::uint16_t target)
{
    return dos_call(0x4600, handle, target, nullptr);
}

// 48h: allocate `paragraphs`; with too few free, the largest block there is
// comes back in BX.
int dos_allocate(std::uint16_t paragraphs, std::uint16_t &largest)
{
    std::uint16_t result;
    std::uint8_t carry;
    asm volatile("int $0x21\n\tsetc %1"
                 : "=a"(result), "=qm"(carry), "+b"(paragraphs)
                 : "a"(std::uint16_t{0x4800})
                 : "cc");
    largest = paragraphs;
    return carry != 0 ? -static_cast<int>(result) : static_cast<int>(result);
}

struct exec_parameters {
    std::uint16_t environment;  // 0: a copy of the launcher's
    std::uint16_t tail_offset;
    std::uint16_t tail_segment;
    std::uint16_t fcb1_offset;
    std::uint16_t fcb1_segment;
    std::uint16_t fcb2_offset;
    std::uint16_t fcb2_segment;
};

// 4B00h: load and run a program, and come back when it ends.
int dos_exec(const char *path, exec_parameters &parameters)
{
    std::uint16_t result;
    std::uint16_t carry;
    std::uint16_t block = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(&parameters));
    std::uint16_t name = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(path));
    asm volatile("pushl %%ebp\n\t"
                 "movl %%esp, launch_saved_stack\n\t"
                 "int $0x21\n\t"
                 "movw %%cs, %%bx\n\t"
                 "movw %%bx, %%ss\n\t"
                 "movl %%cs:launch_saved_stack, %%esp\n\t"
                 "movw %%bx, %%ds\n\t"
                 "movw %%bx, %%es\n\t"
                 "popl %%ebp\n\t"
                 "sbbw %1, %1"
                 : "=a"(result), "=c"(carry), "+b"(block), "+d"(name)
                 : "a"(std::uint16_t{0x4b00})
                 : "memory", "cc", "esi", "edi");
    return carry != 0 ? -static_cast<int>(result) : 0;
}

// 4Dh: the exit status of the program that ended (AL) and how it ended
// (AH: 0 normally, 1 by Ctrl-C, 2 by a critical error, 3 staying resident).
std::uint16_t dos_exit_code()
{
    std::uint16_t result;
    asm volatile("int $0x21" : "=a"(result) : "a"(std::uint16_t{0x4d00}) : "cc");
    return result;
}

std::uint16_t code_segment()
{
    std::uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// RC.TXT: `text`, then `number` in decimal.
void record(const char *text, std::uint16_t number)
{
    const int handle = dos_create("RC.TXT");
    if (handle < 0) {
        dos_exit(1);
    }
    std::uint16_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    (void)dos_write(static_cast<std::uint16_t>(handle), text, length);
    char digits[6];
    const int count = decimal_text(number, digits);
    (void)dos_write(static_cast<std::uint16_t>(handle), digits, static_cast<std::uint16_t>(count));
    dos_close(static_cast<std::uint16_t>(handle));
}

// Points standard handle `target` at `handle`, which is then closed.
void redirect(int handle, std::uint16_t target, const char *name)
{
    if (handle < 0 || dos_force_duplicate(static_cast<std::uint16_t>(handle), target) < 0) {
        record(name, static_cast<std::uint16_t>(handle < 0 ? -handle : 0));
        dos_exit(1);
    }
    dos_close(static_cast<std::uint16_t>(handle));
}

// Copies the next word of the command tail into `word` (79 bytes at most)
// and skips the blanks after it.
void take_word(const char *tail, int length, int &at, char (&word)[80])
{
    while (at < length && tail[at] == ' ') {
        ++at;
    }
    int count = 0;
    while (at < length && tail[at] != ' ' && count < 79) {
        word[count++] = tail[at++];
    }
    word[count] = '\0';
    while (at < length && tail[at] == ' ') {
        ++at;
    }
}

bool is_closed(const char (&name)[80])
{
    return name[0] == '-' && name[1] == '\0';
}

}  // namespace

int main()
{
    // The tail: " PROGRAM.COM INPUT OUTPUT [PARAGRAPHS]\r".
    const int length = static_cast<unsigned char>(psp_command_tail[0]);
    const char *tail = psp_command_tail + 1;
    int at = 0;
    char program[80];
    take_word(tail, length, at, program);
    char input[80];
    take_word(tail, length, at, input);
    char output[80];
    take_word(tail, length, at, output);
    unsigned limit = 0;
    bool limited = false;
    while (at < length && tail[at] >= '0' && tail[at] <= '9') {
        limited = true;
        limit = limit * 10 + static_cast<unsigned>(tail[at++] - '0');
    }

    if (is_closed(input)) {
        dos_close(0);
    } else {
        redirect(dos_open(input), 0, "cannot open the input: DOS error ");
    }
    if (is_closed(output)) {
        dos_close(1);
    } else {
        redirect(dos_create(output), 1, "cannot create the output: DOS error ");
    }
    redirect(dos_create("ERR.TXT"), 2, "cannot create ERR.TXT: DOS error ");

    if (limited) {
        // Take all the memory but `limit` paragraphs, and keep it while the
        // program runs. DOS gives a program the largest free block, less its
        // copy of the environment.
        std::uint16_t largest = 0;
        (void)dos_allocate(0xffff, largest);
        if (largest > limit) {
            std::uint16_t ignored = 0;
            if (dos_allocate(static_cast<std::uint16_t>(largest - limit), ignored) < 0) {
                record("cannot limit the memory", 0);
                return 1;
            }
        }
    }

    static const char empty_tail[] = {0, '\r'};
    const std::uint16_t segment = code_segment();
    exec_parameters parameters{
        0,       static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(empty_tail)),
        segment, 0x5c,
        segment, 0x6c,
        segment};
    const int started = dos_exec(program, parameters);
    if (started < 0) {
        record("cannot run the program: DOS error ", static_cast<std::uint16_t>(-started));
        return 1;
    }
    const std::uint16_t ended = dos_exit_code();
    if ((ended >> 8) != 0) {
        record("ended abnormally, termination type ", static_cast<std::uint16_t>(ended >> 8));
        return 1;
    }
    record("", static_cast<std::uint16_t>(ended & 0xff));
    return 0;
}
