#ifndef QUARTERWAVE_DECIMAL_TO_FLOAT_H
#define QUARTERWAVE_DECIMAL_TO_FLOAT_H

#include <algorithm>

// Reading a reply's decimal number and converting it to the nearest float,
// exactly and the same on every platform: nothing here goes through the C
// runtime's number handling.

// Significant digits a decimal_number keeps. Every rounding boundary of single
// precision (a midpoint between two floats) below 10^39 is a multiple of
// 2^-150, so it has no non-zero digit below 10^-150. With 200 digits kept the
// last one sits below 10^-161 for any value under 10^39, so the digits
// dropped after it can only tell whether the value lies just above the kept
// prefix, never on which side of a boundary: one sticky digit stands for them.
const int decimal_digits_kept = 200;

// A written exponent saturates here: far beyond any float's range, and small
// enough that neither reading one more of its digits nor adding the count of
// digits read can overflow. That count is kept exactly, as no input is long
// enough to overflow it.
const long long decimal_exponent_limit = 100000000000000000LL;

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

void add_integer_digit(decimal_number &number, int digit);
void add_fraction_digit(decimal_number &number, int digit);
void add_exponent(decimal_number &number, bool negative, long long exponent);

inline bool is_reply_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline bool is_decimal_digit(int c)
{
    return c >= '0' && c <= '9';
}

// Reads the number a reply begins with: blanks, then an optional sign, digits with at most one
// decimal point (at least one digit in all), then an optional exponent ("e" or "E", an optional
// sign, digits). Decimal notation only: no hexadecimal, no words such as inf
// or nan. `next_char` returns the next byte as an unsigned char, or a negative
// value at the end of input; it is called once past the end of the number.
// Returns false when the reply does not begin with a number.
template <typename NextChar>
bool scan_decimal(NextChar next_char, decimal_number &number)
{
    int c = next_char();
    while (is_reply_blank(c)) {
        c = next_char();
    }
    if (c == '+' || c == '-') {
        number.negative = c == '-';
        c = next_char();
    }
    bool any_digit = false;
    while (is_decimal_digit(c)) {
        any_digit = true;
        add_integer_digit(number, c - '0');
        c = next_char();
    }
    if (c == '.') {
        c = next_char();
        while (is_decimal_digit(c)) {
            any_digit = true;
            add_fraction_digit(number, c - '0');
            c = next_char();
        }
    }
    if (!any_digit) {
        return false;
    }
    if (c == 'e' || c == 'E') {
        // An "e" with no digits after it adds nothing to the number.
        c = next_char();
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = next_char();
        }
        long long exponent = 0;
        while (is_decimal_digit(c)) {
            exponent = std::min(exponent * 10 + (c - '0'), decimal_exponent_limit);
            c = next_char();
        }
        add_exponent(number, negative, exponent);
    }
    return true;
}

// The single-precision value nearest to `number`, ties to even; an infinity
// of its sign beyond the range, a zero of its sign below half the smallest
// subnormal.
float decimal_to_float(const decimal_number &number);

#endif
