// Plain per-sample reference: plainShaper<true> in tests/dsp/references/PlainShapers.h.
#include "dsp/kernels/Fold.h"

namespace Quorvane
{

QUORVANE_KERNEL_INSTANCE_PROCESS(Waveshaper::ShaperState<Fold::Design>);

} // namespace Quorvane
