#pragma once

#include "dsp/HotLoop.h"
#include "dsp/blocks/PeakingSection.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::NotchEQ
{

/** NOTCH EQ: cut -24 to 0 dB (lower Y cuts more), Q 0.9 down to 0.5 as Y rises. */
struct Design
{
    template <class V>
    [[gnu::always_inline]] static PeakingSection::Targets<V> targets(V x, V y) noexcept
    {
        const V cut = PeakingSection::curveSqrt(y, -24.0, 0.0);
        const V db = selectV<V>(cut <= -24.0, V {} - 24.0, minV<V>(V {} + 24.0, cut));
        return { PeakingSection::centreFrequency(x),
                 PeakingSection::clampV(PeakingSection::curveSqrt(1.0 - y, 0.5, 0.9), 0.00001, 0.9999),
                 PeakingSection::dbToGainV(db) };
    }
};

using State = PeakingSection::EqState<Design>;

} // namespace Quorvane::NotchEQ

QUORVANE_KERNEL_INSTANCE(Quorvane::PeakingSection::EqState<Quorvane::NotchEQ::Design>);

#pragma GCC diagnostic pop
