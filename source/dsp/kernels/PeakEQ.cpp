// Plain per-sample reference: plainEqualiser<false> in tests/dsp/references/PlainEqualisers.h.
#include "dsp/kernels/PeakEQ.h"

#include "dsp/HotLoop.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane
{

template <>
QUORVANE_HOT_LOOP void PeakingSection::EqState<PeakEQ::Design>::process(const double* const* in, double* const* out, int n) noexcept
{
    run(in, out, n);
}

template struct PeakingSection::EqState<PeakEQ::Design>;

} // namespace Quorvane
