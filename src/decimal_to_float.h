#ifndef QUARTERWAVE_DECIMAL_TO_FLOAT_H
#define QUARTERWAVE_DECIMAL_TO_FLOAT_H

// Converting a decimal number to the nearest float, exactly and the same on
// every platform: nothing here goes through the C runtime's number handling.
// reply_grammar.h reads a reply into the decimal_number this converts.

// Significant digits a decimal_number keeps. Every rounding boundary of single
// precision (a midpoint between two floats) below 10^39 is a multiple of
// 2^-150, so it has no non-zero digit below 10^-150. With 200 digits kept the
// last one sits below 10^-161 for any value under 10^39, so the digits
// dropped after it can only tell whether the value lies just above the kept
// prefix, never on which side of a boundary: one sticky digit stands for them.
const int decimal_digits_kept = 200;

// A decimal number as read, in bounded space however long its text:
// (-1)^negative * digits * 10^exponent, plus "something non-zero below the
// last kept digit" when dropped_nonzero is set.
struct decimal_number {
    bool negative = false;
    int digit_count = 0;  // no leading zeros
    unsigned char digits[decimal_digits_kept] = {};
    bool dropped_nonzero = false;
    long long exponent = 0;
};

// The single-precision value nearest to `number`, ties to even; an infinity
// of its sign beyond the range, a zero of its sign below half the smallest
// subnormal.
float decimal_to_float(const decimal_number &number);

#endif
