#ifndef QUARTERWAVE_FLOAT_HELPERS_H
#define QUARTERWAVE_FLOAT_HELPERS_H

// The float helpers GCC calls in a build without the x87 (-msoft-float),
// given by dos/float.cpp: the only ones the program calls. Each rounds to
// nearest with ties to even, as the x87 does after its reset, and raises no
// fault.

extern "C" {

// a * b. A NaN operand comes back quieted, the first one first; infinity
// times zero is the x86's default NaN.
float __mulsf3(float a, float b);

// 0 when a equals b (either zero equals the other), otherwise 1: a NaN
// equals nothing.
int __eqsf2(float a, float b);
}

#endif
