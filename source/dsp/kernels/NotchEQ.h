#pragma once

#include "dsp/kernels/PeakingSection.h"

namespace Quorvane
{

namespace NotchEQ
{
    /** NOTCH EQ: cut -24 to 0 dB (lower Y cuts more), Q 0.9 down to 0.5 as Y rises. */
    struct Design
    {
        [[gnu::always_inline]] static PeakingSection::Targets targets(Double2 x, Double2 y) noexcept
        {
    const Double2 cut = PeakingSection::curveSqrt(y, -24.0, 0.0);
    const Double2 db = select(cut <= splat(-24.0), splat(-24.0), minPair(splat(24.0), cut));
    return { PeakingSection::centreFrequency(x),
             PeakingSection::clampPair(PeakingSection::curveSqrt(1.0 - y, 0.5, 0.9), 0.00001, 0.9999),
             PeakingSection::dbToGainPair(db) };
        }
    };

    using State = PeakingSection::EqState<Design>;
} // namespace NotchEQ

template <>
void PeakingSection::EqState<NotchEQ::Design>::process(const double* const*, double* const*, int) noexcept;

extern template struct PeakingSection::EqState<NotchEQ::Design>;

} // namespace Quorvane
