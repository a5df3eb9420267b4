#include "dsp/kernels/PeakEQ.h"

#include "dsp/HotLoop.h"

namespace Quorvane
{

template <>
QUORVANE_HOT_LOOP void PeakingSection::EqState<PeakEQ::Design>::process(const double* const* in, double* const* out, int n) noexcept
{
    run(in, out, n);
}

template struct PeakingSection::EqState<PeakEQ::Design>;

} // namespace Quorvane
