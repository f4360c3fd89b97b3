#ifndef QUARTERWAVE_DOUBLE_TO_FIXED_H
#define QUARTERWAVE_DOUBLE_TO_FIXED_H

// Writing a double in fixed notation, exactly and the same on every
// platform: nothing here goes through the C runtime's number handling.

// Room for any double in fixed notation: a sign, 309 digits before the point,
// the point, two decimals and the NUL.
const int fixed_text_capacity = 320;

struct fixed_text {
    char text[fixed_text_capacity];
};

// `value` in fixed notation with `decimals` (1 or 2) digits after the point:
// rounded to nearest, ties to even, on the exact binary value; at most 18
// significant digits formed, every digit after the eighteenth written as 0;
// "-" on every negative value, negative zero included; "+INF" and "-INF" for
// the infinities ("+NAN" or "-NAN" for a NaN). The text is NUL-terminated and
// needs no heap.
fixed_text double_to_fixed(double value, int decimals);

#endif
