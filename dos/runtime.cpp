// The memory functions GCC calls without being asked, which DOS has no
// library for. Built with -fno-tree-loop-distribute-patterns, so that these
// loops are not made into calls to themselves.

#include <cstddef>

extern "C" {

void *memcpy(void *destination, const void *source, std::size_t count)
{
    auto *to = static_cast<unsigned char *>(destination);
    const auto *from = static_cast<const unsigned char *>(source);
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
    return destination;
}

void *memmove(void *destination, const void *source, std::size_t count)
{
    auto *to = static_cast<unsigned char *>(destination);
    const auto *from = static_cast<const unsigned char *>(source);
    if (to < from) {
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
    } else {
        for (std::size_t i = count; i > 0; --i) {
            to[i - 1] = from[i - 1];
        }
    }
    return destination;
}

void *memset(void *destination, int value, std::size_t count)
{
    auto *to = static_cast<unsigned char *>(destination);
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = static_cast<unsigned char>(value);
    }
    return destination;
}
}
