#ifndef QUARTERWAVE_DIMENSIONS_H
#define QUARTERWAVE_DIMENSIONS_H

// The antenna's lengths in feet, each rounded to single precision when formed.
struct dimensions {
    float halfwave;     // 468 / frequency; only the other two are shown
    float quarterwave;  // height of the vertical: halfwave / 2
    float radials;      // length of each radial: quarterwave / 2
};

// Fills `result` and returns nullptr, or returns the name of the fault the
// division raises: "Divide by 0" or "Overflow". Never stops the process.
const char *compute_dimensions_or_fault(float frequency, dimensions &result);

// The dimensions for `frequency`; on a fault, the floating-point fault stop:
// stdout is flushed, "Floating point error: <name>.\n" goes to stderr and the
// process exits with status 1.
dimensions compute_dimensions(float frequency);

#endif
