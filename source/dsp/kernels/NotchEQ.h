#pragma once

#include "dsp/kernels/PeakingSection.h"

namespace Quorvane
{

namespace NotchEQ
{
    /** NOTCH EQ: cut -24 to 0 dB (lower Y cuts more), Q 0.9 down to 0.5 as Y rises. */
    struct Design
    {
        static PeakingSection::Targets targets(double x, double y) noexcept;
    };

    using State = PeakingSection::EqState<Design>;
} // namespace NotchEQ

template <>
void PeakingSection::EqState<NotchEQ::Design>::process(const double* const*, double* const*, int) noexcept;

extern template struct PeakingSection::EqState<NotchEQ::Design>;

} // namespace Quorvane
