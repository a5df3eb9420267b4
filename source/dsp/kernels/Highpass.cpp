// Plain per-sample reference: plainFilter<FilterKind::highpass> in tests/dsp/references/PlainFilters.h.
#include "dsp/kernels/Highpass.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane
{

QUORVANE_KERNEL_INSTANCE_PROCESS(FilterCore::PlainState<FilterCore::Tap::highpass>);

} // namespace Quorvane
