#ifndef QUARTERWAVE_REFERENCE_H
#define QUARTERWAVE_REFERENCE_H

// What quarterwave must do, worked out without any of its code, for the sweep
// and the fuzzers to hold it against: the reply is matched by its grammar
// written out again here and converted by the C library's strtof; the
// lengths are the floats an exact residual test in double shows to be
// 468 / frequency correctly rounded, and their halves; numbers are written by
// the C library's snprintf with the 18-digit rule applied here; the fixed
// texts are read from the recorded transcripts. Nothing here includes src/.

#include <cstddef>
#include <string>

namespace reference {

// The number a reply begins with, as the text strtof takes: blanks, a sign,
// digits with at most one point and at least one digit, then an exponent
// only when digits follow the "e" and its sign. False when there is none.
bool match_number(const unsigned char *reply, std::size_t size, std::string &token);

// The float the reply's number gives, by strtof; false when it has none.
bool read_reply(const unsigned char *reply, std::size_t size, float &frequency);

// Whether `quotient` is 468 / divisor rounded to nearest, ties to even, for a
// finite non-zero divisor.
bool is_correctly_rounded_quotient(float quotient, float divisor);

// Whether 468 / |frequency| rounds beyond the largest float.
bool quotient_overflows(float frequency);

enum class outcome { lengths, divide_by_zero, overflow };

struct division {
    outcome result;
    float halfwave;  // the lengths when result is outcome::lengths
    float quarterwave;
    float radials;
};

// 468 / frequency and its halves, or the fault; `frequency` is not a NaN.
division divide(float frequency);

// Room for any double in fixed notation, in a buffer of its own: the sweep
// writes billions of them.
struct number_text {
    char text[400];
};

// `value` with `decimals` (1 or 2) digits after the point as "%.*f" writes it,
// every digit after the eighteenth significant one written as 0, and "+INF"
// or "-INF" for the infinities.
number_text fixed(double value, int decimals);

// The fixed texts of a run, from the recorded transcripts, each found by its
// role in the table.
struct texts {
    std::string introduction;       // stdout of a run that stops after the reply
    std::string report_pieces[5];   // the typical report around its four numbers
    std::string no_number_message;  // each stderr as recorded
    std::string divide_by_zero_message;
    std::string overflow_message;
};

// Reads them; ends the process with a message when one is missing.
texts recorded_texts();

struct run {
    int status;
    std::string out;
    std::string err;
};

// The whole run quarterwave must give for `reply`, read to its end.
run expected_run(const texts &fixed_texts, const unsigned char *reply, std::size_t size);

}  // namespace reference

#endif
