#include "dsp/kernels/PeakEQ.h"

#include "dsp/HotLoop.h"

#include <algorithm>

namespace Quorvane
{

PeakingSection::Targets PeakEQ::Design::targets(double x, double y) noexcept
{
    const double s = curve(y, 0.0, 1.0, 0.5);
    return { PeakingSection::centreFrequency(x), clampValue(0.5 + 0.499 * s, 0.00001, 0.9999),
             dbToGain(std::min(24.0, 24.0 * s)) };
}

template <>
QUORVANE_HOT_LOOP void PeakingSection::EqState<PeakEQ::Design>::process(const double* const* in, double* const* out, int n) noexcept
{
    run(in, out, n);
}

template struct PeakingSection::EqState<PeakEQ::Design>;

} // namespace Quorvane
