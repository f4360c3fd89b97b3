#ifndef QUARTERWAVE_DOS_H
#define QUARTERWAVE_DOS_H

// The DOS functions (int 21h) the program and the test launcher share, one
// wrapper each, named for the function. A .COM program runs in one 64 KiB
// segment (CS = DS = ES = SS), so a pointer's offset is its whole address.
// Each returns a negative DOS error code when DOS sets the carry flag.

#include <cstdint>

// int 21h with AX, BX, CX and DX (a pointer, or nothing) as given: AX as it
// comes back, or its negation, a DOS error code, when DOS sets the carry.
inline int dos_call(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, const void *dx)
{
    std::uint16_t result;
    std::uint8_t carry;
    asm volatile("int $0x21\n\tsetc %1"
                 : "=a"(result), "=qm"(carry)
                 : "a"(ax), "b"(bx), "c"(cx), "d"(dx)
                 : "memory", "cc");
    return carry != 0 ? -static_cast<int>(result) : static_cast<int>(result);
}

// 3Fh: read up to `count` bytes; 0 at the end of a file.
inline int dos_read(std::uint16_t handle, char *buffer, std::uint16_t count)
{
    return dos_call(0x3f00, handle, count, buffer);
}

// 40h: write `count` bytes; fewer are written when the disk is full.
inline int dos_write(std::uint16_t handle, const char *data, std::uint16_t count)
{
    return dos_call(0x4000, handle, count, data);
}

// 4400h: the device information word of a handle; bit 7 is set for a device
// (the console, NUL, a serial port) and clear for a file.
inline int dos_device_info(std::uint16_t handle)
{
    std::uint16_t result;
    std::uint16_t info;
    std::uint8_t carry;
    asm volatile("int $0x21\n\tsetc %2"
                 : "=a"(result), "=d"(info), "=qm"(carry)
                 : "a"(std::uint16_t{0x4400}), "b"(handle)
                 : "cc");
    return carry != 0 ? -static_cast<int>(result) : static_cast<int>(info);
}

// 4Ch: end the program with an exit status.
[[noreturn]] inline void dos_exit(std::uint8_t status)
{
    asm volatile("int $0x21" : : "a"(static_cast<std::uint16_t>(0x4c00 | status)));
    __builtin_unreachable();
}

// `number` in decimal into `text`, ended by a NUL; returns its length.
inline int decimal_text(std::uint16_t number, char (&text)[6])
{
    char reversed[5];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + number % 10);
        number = static_cast<std::uint16_t>(number / 10);
    } while (number != 0);
    for (int i = 0; i < count; ++i) {
        text[i] = reversed[count - 1 - i];
    }
    text[count] = '\0';
    return count;
}

#endif
