#ifndef QUARTERWAVE_REPLY_GRAMMAR_H
#define QUARTERWAVE_REPLY_GRAMMAR_H

// The number a reply begins with, read into a decimal_number: the grammar and
// the accumulators it feeds, in one place. Nothing here rounds; the value is
// converted afterwards by decimal_to_float.

#include "decimal_to_float.h"

#include <algorithm>

// A written exponent saturates here: far beyond any float's range, and small
// enough that neither reading one more of its digits nor adding the count of
// digits read can overflow. That count is kept exactly, as no input is long
// enough to overflow it.
const long long decimal_exponent_limit = 100000000000000000LL;

inline bool is_reply_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline bool is_decimal_digit(int c)
{
    return c >= '0' && c <= '9';
}

// Leading zeros are not kept; past the kept digits an integer digit still
// moves the point, and any non-zero digit only sets the sticky flag.
inline void add_integer_digit(decimal_number &number, int digit)
{
    if (number.digit_count == 0 && digit == 0) {
        return;
    }
    if (number.digit_count < decimal_digits_kept) {
        number.digits[number.digit_count++] = static_cast<unsigned char>(digit);
    } else {
        number.dropped_nonzero = number.dropped_nonzero || digit != 0;
        ++number.exponent;
    }
}

inline void add_fraction_digit(decimal_number &number, int digit)
{
    if (number.digit_count < decimal_digits_kept) {
        if (number.digit_count != 0 || digit != 0) {
            number.digits[number.digit_count++] = static_cast<unsigned char>(digit);
        }
        --number.exponent;
    } else {
        number.dropped_nonzero = number.dropped_nonzero || digit != 0;
    }
}

// Reads the number a reply begins with: blanks, then an optional sign, digits
// with at most one decimal point (at least one digit in all), then an optional
// exponent ("e" or "E", an optional sign, digits). Decimal notation only: no
// hexadecimal, no words such as inf or nan. `next_char` returns the next byte
// as an unsigned char, or a negative value at the end of input; it is called
// once past the end of the number. Returns false when the reply does not
// begin with a number.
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
        number.exponent += negative ? -exponent : exponent;
    }
    return true;
}

#endif
