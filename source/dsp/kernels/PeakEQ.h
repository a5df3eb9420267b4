#pragma once

#include "dsp/HotLoop.h"
#include "dsp/blocks/PeakingSection.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::PeakEQ
{

/** PEAK EQ: boost 0 to +24 dB and Q 0.5 to 0.999, both rising with Y. */
struct Design
{
    template <class V>
    [[gnu::always_inline]] static PeakingSection::Targets<V> targets(V x, V y) noexcept
    {
        const V s = PeakingSection::curveSqrt(y, 0.0, 1.0);
        return { PeakingSection::centreFrequency(x), PeakingSection::clampV(0.5 + 0.499 * s, 0.00001, 0.9999),
                 PeakingSection::dbToGainV(minV<V>(V {} + 24.0, 24.0 * s)) };
    }
};

using State = PeakingSection::EqState<Design>;

} // namespace Quorvane::PeakEQ

QUORVANE_KERNEL_INSTANCE(Quorvane::PeakingSection::EqState<Quorvane::PeakEQ::Design>);

#pragma GCC diagnostic pop
