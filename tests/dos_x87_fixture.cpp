// A DOS program for the x87 check's own test (dos_x87_check_test.cmake): one
// x87 instruction in its code, and data that reads as x87 instructions
// (fld1, fmulp, fwait) to a disassembler that takes it for code.

[[gnu::used]] const unsigned char x87_lookalike[] = {0xd9, 0xe8, 0xde, 0xc9, 0x9b};

int main()
{
    asm volatile("fninit");
    return 0;
}
