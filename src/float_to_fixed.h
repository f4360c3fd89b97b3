#ifndef QUARTERWAVE_FLOAT_TO_FIXED_H
#define QUARTERWAVE_FLOAT_TO_FIXED_H

// Writing a float in fixed notation, exactly and the same on every platform:
// nothing here goes through the C runtime's number handling.

// Room for any float in fixed notation: a sign, 39 digits before the point,
// the point, two decimals and the NUL.
const int fixed_text_capacity = 44;

struct fixed_text {
    char text[fixed_text_capacity];
};

// `value` in fixed notation with `decimals` (1 or 2) digits after the point:
// rounded to nearest, ties to even, on the exact binary value; at most 18
// significant digits formed, every digit after the eighteenth written as 0;
// "-" on every negative value, negative zero included; "+INF" and "-INF" for
// the infinities. `value` is not a NaN: no reply gives one. The text is
// NUL-terminated and needs no heap.
fixed_text float_to_fixed(float value, int decimals);

#endif
