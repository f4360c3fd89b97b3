/* A .COM program: one flat image loaded at offset 100h of its segment, the
   start-up first; the BSS and the stack follow it in memory, not in the file. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

/* The program's stack, for its deepest call (writing a number): every
   transcript runs on it in DOSBox (ctest --preset dos). */
stack_size = 4096;

/* The command tail in the program segment prefix. */
psp_command_tail = 0x80;

SECTIONS
{
    . = 0x100;
    .text : { *(.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : {
        *(.data .data.*)
        /* There must be no constructors: the start-up runs none. */
        __init_start = .;
        *(.init_array .init_array.* .ctors .ctors.*)
        __init_end = .;
    }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    __stack_top = ALIGN(__bss_end, 16) + stack_size;
    /* What the start-up keeps of the memory DOS gave: the PSP, the image, the
       BSS and the stack. */
    __program_paragraphs = __stack_top / 16;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(__init_start == __init_end, "static constructors: the .COM start-up runs none")
ASSERT(__stack_top <= 0xfffe, "the program does not fit one 64 KiB segment")
