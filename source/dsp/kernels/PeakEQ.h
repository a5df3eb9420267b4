#pragma once

#include "dsp/kernels/PeakingSection.h"

namespace Quorvane
{

namespace PeakEQ
{
    /** PEAK EQ: boost 0 to +24 dB and Q 0.5 to 0.999, both rising with Y. */
    struct Design
    {
        static PeakingSection::Targets targets(double x, double y) noexcept;
    };

    using State = PeakingSection::EqState<Design>;
} // namespace PeakEQ

template <>
void PeakingSection::EqState<PeakEQ::Design>::process(const double* const*, double* const*, int) noexcept;

extern template struct PeakingSection::EqState<PeakEQ::Design>;

} // namespace Quorvane
