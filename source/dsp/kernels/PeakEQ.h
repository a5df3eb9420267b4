#pragma once

#include "dsp/kernels/PeakingSection.h"

namespace Quorvane
{

namespace PeakEQ
{
    /** PEAK EQ: boost 0 to +24 dB and Q 0.5 to 0.999, both rising with Y. */
    struct Design
    {
        [[gnu::always_inline]] static PeakingSection::Targets targets(Double2 x, Double2 y) noexcept
        {
    const Double2 s = PeakingSection::curveSqrt(y, 0.0, 1.0);
    return { PeakingSection::centreFrequency(x), PeakingSection::clampPair(0.5 + 0.499 * s, 0.00001, 0.9999),
             PeakingSection::dbToGainPair(minPair(splat(24.0), 24.0 * s)) };
        }
    };

    using State = PeakingSection::EqState<Design>;
} // namespace PeakEQ

template <>
void PeakingSection::EqState<PeakEQ::Design>::process(const double* const*, double* const*, int) noexcept;

extern template struct PeakingSection::EqState<PeakEQ::Design>;

} // namespace Quorvane
