#ifndef QUARTERWAVE_DIMENSIONS_H
#define QUARTERWAVE_DIMENSIONS_H

// The antenna's lengths in feet, each rounded to single precision when formed.
struct dimensions {
    float halfwave;     // 468 / frequency; only the other two are shown
    float quarterwave;  // height of the vertical: halfwave / 2
    float radials;      // length of each radial: quarterwave / 2
};

// What the division can raise: a zero frequency, or one so small that the
// half wave passes the largest float.
enum class fault { none, divide_by_zero, overflow };

struct dimensions_or_fault {
    fault raised;
    dimensions lengths;  // all zero unless `raised` is fault::none
};

// The dimensions for `frequency`, or the fault that stops them. Never ends
// the process: what a fault does to the run is the caller's to decide.
dimensions_or_fault compute_dimensions(float frequency);

#endif
