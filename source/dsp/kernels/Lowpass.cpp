#include "dsp/kernels/Lowpass.h"

#include "dsp/HotLoop.h"

namespace Quorvane
{

template <>
QUORVANE_HOT_LOOP void FilterCore::PlainState<FilterCore::Tap::lowpass>::process(const double* const* in, double* const* out, int n) noexcept
{
    run(in, out, n);
}

template struct FilterCore::PlainState<FilterCore::Tap::lowpass>;

} // namespace Quorvane
