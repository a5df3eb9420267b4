// Plain per-sample reference: plainShaper<true> in tests/dsp/references/PlainShapers.h.
#include "dsp/kernels/Fold.h"

#include "dsp/HotLoop.h"

namespace Quorvane
{

template <>
QUORVANE_HOT_LOOP void Waveshaper::ShaperState<Fold::Design>::process(const double* const* in, double* const* out, int n) noexcept
{
    run(in, out, n);
}

template struct Waveshaper::ShaperState<Fold::Design>;

} // namespace Quorvane
