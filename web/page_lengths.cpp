// The page's module only: each run hands the page the height and the
// radials as it holds them, in single precision, so that the drawing's
// metres are of the lengths the program computed, not of the rounded
// figures the report shows. The link wraps compute_dimensions (wasm-ld
// --wrap), so the run itself is the program's own, byte for byte.
#include "dimensions.h"

extern "C" {

// The page's own import: its one host call besides WASI's.
__attribute__((import_module("quarterwave_page"), import_name("lengths"))) void
page_lengths(float quarterwave, float radials);

dimensions_or_fault __real__Z18compute_dimensionsf(float frequency);
dimensions_or_fault __wrap__Z18compute_dimensionsf(float frequency);

dimensions_or_fault __wrap__Z18compute_dimensionsf(float frequency)
{
    const dimensions_or_fault computed = __real__Z18compute_dimensionsf(frequency);
    if (computed.raised == fault::none) {
        page_lengths(computed.lengths.quarterwave, computed.lengths.radials);
    }
    return computed;
}
}
