// Plain per-sample reference: plainShaper<false> in tests/dsp/references/PlainShapers.h.
#include "dsp/kernels/Saturate.h"

namespace Quorvane
{

QUORVANE_KERNEL_INSTANCE_PROCESS(Waveshaper::ShaperState<Saturate::Design>);

} // namespace Quorvane
