// Plain per-sample reference: plainShaper<false> in tests/dsp/references/PlainShapers.h.
#include "dsp/kernels/Saturate.h"

#include "dsp/HotLoop.h"

namespace Quorvane
{

template <>
QUORVANE_HOT_LOOP void Waveshaper::ShaperState<Saturate::Design>::process(const double* const* in, double* const* out, int n) noexcept
{
    run(in, out, n);
}

template struct Waveshaper::ShaperState<Saturate::Design>;

} // namespace Quorvane
