// Plain per-sample reference: plainEqualiser<true> in tests/dsp/references/PlainEqualisers.h.
#include "dsp/kernels/NotchEQ.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane
{

QUORVANE_KERNEL_INSTANCE_PROCESS(PeakingSection::EqState<NotchEQ::Design>);

} // namespace Quorvane
