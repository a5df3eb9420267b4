// Plain per-sample reference: plainFilter<FilterKind::lowpass> in tests/dsp/references/PlainFilters.h.
#include "dsp/kernels/Lowpass.h"

#include "dsp/HotLoop.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane
{

template <>
QUORVANE_HOT_LOOP void FilterCore::PlainState<FilterCore::Tap::lowpass>::process(const double* const* in, double* const* out, int n) noexcept
{
    run(in, out, n);
}

template struct FilterCore::PlainState<FilterCore::Tap::lowpass>;

} // namespace Quorvane
