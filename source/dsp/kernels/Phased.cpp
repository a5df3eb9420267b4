#include "dsp/kernels/Phased.h"

#include "dsp/HotLoop.h"

#include "dsp/StereoPair.h"

#include <algorithm>
#include <limits>

namespace Quorvane::Phased
{

void State::reset()
{
    tone = depth = 0.0;
    for (int k = 0; k < numSections; ++k)
        left[k] = right[k] = 0.0;
    lastLeft = lastRight = 0.0;
}

namespace
{
    double coefficientOf(double tone) noexcept { return tone <= 0.0 ? 0.88 : 0.88 + 0.1 * std::min(tone, 1.0); }

    // A section turns its input u into (1 - a^2) w - a u, so the chain's output is a^6 v plus a
    // part that only depends on the stored states. That part is worked out while the feedback
    // tanh of the previous output is still in flight, which leaves one multiply-add after it
    // instead of six sections: the tanh is the floor of this kernel's cost. With resting set, X and Y are constant over the block and both
    // smoothers sit on their fixed points, so a and e are the same for every sample.
    // Forced inline: only code inlined into process() gets its per-CPU clones.
    template <bool resting>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c)
    {
        constexpr int sections = State::numSections;
        const double* x = b.x;
        const double* y = b.y;

        // Both channels run side by side in the two lanes.
        double tone = s.tone, depth = s.depth;
        Double2 w[sections];
        for (int k = 0; k < sections; ++k)
            w[k] = Double2 { s.left[k], s.right[k] };
        Double2 last { s.lastLeft, s.lastRight };

        double depthOf = std::numeric_limits<double>::quiet_NaN();
        double depthTarget = 0.0;
        double a = std::numeric_limits<double>::quiet_NaN();
        Double2 coefficient {}, minusCoefficient {}, complement {}, power[sections + 1] {};
        double e = clampValue(depth, 0.0, 1.0);

        for (int i = 0; i < b.n; ++i)
        {
            if constexpr (! resting)
                tone = smooth(tone, x[i], c);
            if (coefficientOf(tone) != a)
            {
                a = coefficientOf(tone);
                coefficient = splat(a);
                minusCoefficient = splat(-a);
                complement = splat(1.0 - a * a);
                power[0] = splat(1.0);
                for (int k = 1; k <= sections; ++k)
                    power[k] = power[k - 1] * minusCoefficient; // (-a)^k
            }

            if constexpr (! resting)
            {
                if (y[i] != depthOf)
                {
                    depthOf = y[i];
                    depthTarget = curve(depthOf, 0.0, 0.97, 0.5);
                }
                depth = smooth(depth, depthTarget, c);
                e = clampValue(depth, 0.0, 1.0);
            }

            // carried[k]: what the stored states add to the output of section k.
            Double2 carried[sections + 1];
            carried[0] = splat(0.0);
            for (int k = 1; k <= sections; ++k)
                carried[k] = complement * w[k - 1] + minusCoefficient * carried[k - 1];

            // Only a multiply-add follows the tanh: a^6 e tanh(last) onto the rest of the output.
            const Double2 input = b.input(i);
            const Double2 rest = power[sections] * input + carried[sections];
            const Double2 fedBack = tanhPair(last);
            const Double2 chainOut = rest + power[sections] * splat(e) * fedBack;
            const Double2 v = input + splat(e) * fedBack;

            // Section k's input is (-a)^(k-1) v + carried[k-1]; its new state adds a w.
            for (int k = 0; k < sections; ++k)
                w[k] = flushDenormalPair(power[k] * v + (carried[k] + coefficient * w[k]));
            last = flushDenormalPair(chainOut);

            b.output(i, splat(0.5) * (input + chainOut));
        }

        s.tone = tone;
        s.depth = depth;
        for (int k = 0; k < sections; ++k)
        {
            s.left[k] = w[k][0];
            s.right[k] = w[k][1];
        }
        s.lastLeft = last[0];
        s.lastRight = last[1];
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    const StereoBlock block(in, out, n);
    const double* x = block.x;
    const double* y = block.y;

    if (block.controlsConstant() && smooth(tone, x[0], c) == tone
        && smooth(depth, curve(y[0], 0.0, 0.97, 0.5), c) == depth)
        render<true>(*this, block, c);
    else
        render<false>(*this, block, c);
}

} // namespace Quorvane::Phased
