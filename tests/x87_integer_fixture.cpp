// compute_dimensions as a build could make it without float arithmetic: the
// comparison with zero and the two halvings done on the encodings, the
// floats only moved. x87_check.py must refuse its object, as it refuses
// the real one built for SSE or soft-float. Compiled, never linked.

#include "dimensions.h"
#include "float_bits.h"

float halfwave_of(float frequency);

namespace {

// A normal float halved: its exponent field one less.
float halved(float value)
{
    return float_from_bits(bits_of(value) - float_hidden_bit);
}

}  // namespace

dimensions_or_fault compute_dimensions(float frequency)
{
    dimensions_or_fault result{fault::none, {}};
    if ((bits_of(frequency) & ~float_sign_bit) == 0) {
        result.raised = fault::divide_by_zero;
        return result;
    }
    const float halfwave = halfwave_of(frequency);
    if (is_infinite(halfwave)) {
        result.raised = fault::overflow;
        return result;
    }
    result.lengths.halfwave = halfwave;
    result.lengths.quarterwave = halved(halfwave);
    result.lengths.radials = halved(result.lengths.quarterwave);
    return result;
}
