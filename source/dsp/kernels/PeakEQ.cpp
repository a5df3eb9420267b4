// Plain per-sample reference: plainEqualiser<false> in tests/dsp/references/PlainEqualisers.h.
#include "dsp/kernels/PeakEQ.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane
{

QUORVANE_KERNEL_INSTANCE_PROCESS(PeakingSection::EqState<PeakEQ::Design>);

} // namespace Quorvane
