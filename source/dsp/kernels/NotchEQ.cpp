#include "dsp/kernels/NotchEQ.h"

#include "dsp/HotLoop.h"

#include <algorithm>

namespace Quorvane
{

PeakingSection::Targets NotchEQ::Design::targets(double x, double y) noexcept
{
    const double cut = curve(y, -24.0, 0.0, 0.5);
    const double db = cut <= -24.0 ? -24.0 : std::min(24.0, cut);
    return { PeakingSection::centreFrequency(x), clampValue(curve(1.0 - y, 0.5, 0.9, 0.5), 0.00001, 0.9999),
             dbToGain(db) };
}

template <>
QUORVANE_HOT_LOOP void PeakingSection::EqState<NotchEQ::Design>::process(const double* const* in, double* const* out, int n) noexcept
{
    run(in, out, n);
}

template struct PeakingSection::EqState<NotchEQ::Design>;

} // namespace Quorvane
