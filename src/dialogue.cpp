/*
 * Runs one question-and-answer session over three streams handed in by the caller and reduces it
 * to an exit status. The reply is scanned from `in` into a decimal, converted to a float and
 * passed to the dimension calculation, whose lengths are then written into the fixed text of the
 * report. Once the reply has been read, each way out goes through one closing helper, which
 * flushes the report before anything goes to `err`. That order lets a failed write replace
 * whatever status the run had reached.
 */
#include "dialogue.h"
#include "dimensions.h"
#include "float_to_fixed.h"
#include "reply_grammar.h"
#include "stream.h"

namespace {

void put_fixed(stream &out, float value, int decimals)
{
    stream_put(out, float_to_fixed(value, decimals).text);
}

enum class reading { number, no_number, failed };

struct reply {
    reading outcome;
    float frequency;  // when outcome is reading::number
};

// A failure to read is told apart from a reply that ran out: in both cases
// the reader sees the end of input, but only the first is a failure.
reply read_frequency(stream &in)
{
    // Zeroed first, so `frequency` is 0 unless a number was read; check `outcome` before using it,
    // or a missing reply would look like a typed zero.
    reply result{};
    decimal_number number;
    const bool found = scan_decimal([&in] { return stream_get(in); }, number);
    // Tested before `found`: input that fails after "14" of "14.2" may still have produced a
    // number, and that truncated value must not be used.
    if (stream_failure(in) != nullptr) {
        result.outcome = reading::failed;
    } else if (found) {
        result.outcome = reading::number;
        result.frequency = decimal_to_float(number);
    } else {
        result.outcome = reading::no_number;
    }
    return result;
}

// Flushes the report and gives the exit status with its one line on `err`:
// 3 when the report could not be written, otherwise `status` and `message`
// (no line when nullptr), followed by `reason` when there is one.
int finish(stream &out, stream &err, int status, const char *message, const char *reason = nullptr)
{
    // Flushed before the failure is queried, so that an error surfacing only in this last write
    // still counts.
    stream_flush(out);
    const char *write_failure = stream_failure(out);
    if (write_failure != nullptr) {
        // Overrides even an earlier failure: a run ending with 2 returns 3 here, and its own
        // message is dropped so that `err` still gets a single line.
        status = 3;
        message = "quarterwave: the report could not be written: ";
        reason = write_failure;
    }
    if (message != nullptr) {
        stream_put(err, message);
        if (reason != nullptr) {
            stream_put(err, reason);
        }
        stream_put(err, "\n");
    }
    stream_flush(err);
    return status;
}

}  // namespace

int run_dialogue(stream &in, stream &out, stream &err)
{
    stream_put(out, "          -= QUARTER WAVE VERTICAL =-\n\n"
                    "This is a program that will return the Wavelength\n"
                    "for a given frequency.  It will also give you the\n"
                    "length in feet of a Quarter Wave Vertical for that frequency.\n"
                    "The only information required is the freq in MHZ..\n\n\n"
                    "Please enter frequency in MHZ. ->  ");
    // Pushes the prompt out before the read below can block waiting for a reply.
    stream_flush(out);

    const reply answer = read_frequency(in);
    stream_put(out, "\n\n");
    if (answer.outcome == reading::failed) {
        return finish(out, err, 2,
                      "quarterwave: the reply could not be read: ", stream_failure(in));
    }
    if (answer.outcome == reading::no_number) {
        return finish(out, err, 2,
                      "quarterwave: no frequency was read; type a number of MHz, such as 14.2");
    }

    const float frequency = answer.frequency;
    const dimensions_or_fault computed = compute_dimensions(frequency);
    // Also reached by a non-zero reply too small for a float: 10^-50 converts to zero.
    if (computed.raised == fault::divide_by_zero) {
        return finish(out, err, 1, "Floating point error: Divide by 0.");
    }
    // A frequency of 10^-37 ends here, since 468 / 10^-37 is 4.68 * 10^39, past the largest float
    // of about 3.4 * 10^38.
    if (computed.raised == fault::overflow) {
        return finish(out, err, 1, "Floating point error: Overflow.");
    }
    const dimensions &antenna = computed.lengths;

    stream_put(out, "Design frequency in MHZ. ->  ");
    put_fixed(out, frequency, 1);
    stream_put(out, "\nHeight of Vertical in feet ->  ");
    // For 14.2 the half wave is about 32.958, so this shows 16.5, the radials 8.2, and the
    // drawing, with two decimals, 16.48.
    put_fixed(out, antenna.quarterwave, 1);
    stream_put(out, "\n"
                    "\nVerticals must have radials, they form the other half\n"
                    "of the antenna. They can be on the ground or buried..\n"
                    "Length of Radials in feet  ->  ");
    put_fixed(out, antenna.radials, 1);
    stream_put(out, "\n"
                    "\n        \t :\n"
                    "        \t :\n"
                    "        \t :\n"
                    "        \t : <- vertical pole. ");
    put_fixed(out, antenna.quarterwave, 2);
    stream_put(out, " ft. high..\n"
                    "        \t :\n"
                    "        \t :\n"
                    "        \t :\n"
                    "        \t U <- base must be insulated from ground.\n"
                    " ------:-------\t      CENTER WIRE of COAX attaches here.\n"
                    "       : <- ground rod\n"
                    "       :    attach Radials and SHIELD of Coax here\n\n"
                    "4 radials is the min., use as many as possible, ground\n"
                    "rod should be at least 6 ft. long, and should be with in\n"
                    "1 ft. of the vertical pole.. Great for DX...\n"
                    "\n"
                    "Written in standard C++.\n"
                    "by the quarterwave authors\n");

    // A null message keeps `err` empty on success, yet the status still becomes 3 if the report
    // fails to go out.
    return finish(out, err, 0, nullptr);
}
