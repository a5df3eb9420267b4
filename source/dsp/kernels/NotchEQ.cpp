// Plain per-sample reference: plainEqualiser<true> in tests/dsp/references/PlainEqualisers.h.
#include "dsp/kernels/NotchEQ.h"

#include "dsp/HotLoop.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane
{

template <>
QUORVANE_HOT_LOOP void PeakingSection::EqState<NotchEQ::Design>::process(const double* const* in, double* const* out, int n) noexcept
{
    run(in, out, n);
}

template struct PeakingSection::EqState<NotchEQ::Design>;

} // namespace Quorvane
