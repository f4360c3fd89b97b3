// The .COM start-up. DOS loads the file at offset 100h of one segment, after
// the program segment prefix (PSP), points CS, DS, ES and SS at it and jumps
// to the first byte, with all free memory given to the program.
//
// The start-up hands back all the memory but what the program needs (int 21h
// 4Ah, on the block ES names at entry), or ends with a message when even that
// is not there; puts the stack at the top of what it kept; clears the BSS,
// which DOS does not; and ends with main's status (4Ch). There is no x87 to
// reset: the float helpers (float.cpp) always round to nearest and raise
// nothing, whatever state an earlier program left a coprocessor in.
// The linker script (com.ld) places this first and gives the symbols.

asm(R"(
    .section .start, "ax"
    .globl _start
_start:
    cld
    movw $__program_paragraphs, %bx
    movw $0x4a00, %ax
    int $0x21
    jc 1f
    movl $__stack_top, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll main
    movb $0x4c, %ah
    int $0x21
1:
    movw $0x4000, %ax
    movw $2, %bx
    movw $no_memory_end - no_memory, %cx
    movw $no_memory, %dx
    int $0x21
    movw $0x4c08, %ax
    int $0x21

    .section .rodata
no_memory:
    .ascii "quarterwave: not enough memory\r\n"
no_memory_end:
)");
