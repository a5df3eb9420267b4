#include "dsp/kernels/Phased.h"

#include "dsp/HotLoop.h"

#include "dsp/StereoPair.h"
#include "dsp/kernels/RunMath.h"

#include <algorithm>
#include <cmath>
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
    using Runs::tanhFeedbackMagnitude;

    double coefficientOf(double tone) noexcept { return tone <= 0.0 ? 0.88 : 0.88 + 0.1 * std::min(tone, 1.0); }

    // A section turns its input u into (1 - a^2) w - a u, so the chain's output is a^6 v plus a
    // part that only depends on the stored states. That part is worked out while the feedback
    // tanh of the previous output is still in flight, as sums of the states weighted by
    // (1 - a^2) (-a)^n, added pairwise so that no chain of six sections follows a state's
    // update. One multiply-add is left after the tanh, which is tanhFeedbackMagnitude: a table
    // row and a cubic (within 7e-11 of the library's). Against the plain formula the output stays
    // within 1e-10 over 10 s of noise at the most feedback. The loop from one tanh to the next is this
    // kernel's floor. With resting set, X and Y are constant over the block and both smoothers
    // sit on their fixed points, so a and e are the same for every sample.
    // Forced inline: only code inlined into process() gets its per-CPU clones.
    template <bool resting>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c)
    {
        constexpr int sections = State::numSections;
        static_assert(sections == 6, "the pairwise sums below are written out for six sections");
        const double* x = b.x;
        const double* y = b.y;

        // Both channels run side by side in the two lanes.
        double tone = s.tone, depth = s.depth;
        Double2 w[sections];
        for (int k = 0; k < sections; ++k)
            w[k] = Double2 { s.left[k], s.right[k] };
        // The chain's last output; not flushed on the way round: a value that small feeds a tanh
        // that keeps it so, and the states that make it are flushed.
        double lastLeft = s.lastLeft, lastRight = s.lastRight;

        double depthOf = std::numeric_limits<double>::quiet_NaN();
        double depthTarget = 0.0;
        double a = std::numeric_limits<double>::quiet_NaN();
        // weight[n] = (1 - a^2) (-a)^n: what state j adds to the output of section j + 1 + n.
        Double2 coefficient {}, power[sections + 1] {}, weight[sections] {};
        // Held a: the chain's next output takes next[j] of each state before the update and
        // nextOfV of v (what the updated states will add), so the states' own update is not
        // on the way from one output to the next.
        Double2 next[sections] {}, nextOfV {};
        double e = clampValue(depth, 0.0, 1.0);

        const auto setCoefficient = [&](double to) {
            a = to;
            coefficient = splat(a);
            power[0] = splat(1.0);
            for (int k = 1; k <= sections; ++k)
                power[k] = power[k - 1] * splat(-a); // (-a)^k
            for (int n = 0; n < sections; ++n)
                weight[n] = splat(1.0 - a * a) * power[n];
            if constexpr (resting)
            {
                // The new state k is (-a)^k v + a w[k] + sum over j < k of weight[k - 1 - j] w[j];
                // the output adds weight[5 - k] of it.
                nextOfV = splat(0.0);
                for (int k = 0; k < sections; ++k)
                {
                    next[k] = weight[sections - 1 - k] * coefficient;
                    for (int m = k + 1; m < sections; ++m)
                        next[k] += weight[sections - 1 - m] * weight[m - 1 - k];
                    nextOfV += weight[sections - 1 - k] * power[k];
                }
            }
        };

        Double2 partial {}; // held a: what the states add to the chain's output
        if constexpr (resting)
        {
            setCoefficient(coefficientOf(tone));
            partial = ((weight[5] * w[0] + weight[4] * w[1]) + (weight[3] * w[2] + weight[2] * w[3]))
                      + (weight[1] * w[4] + weight[0] * w[5]);
        }

        for (int i = 0; i < b.n; ++i)
        {
            const Double2 input = b.input(i);
            Double2 carried[sections + 1];
            Double2 rest;
            if constexpr (resting)
            {
                rest = power[sections] * input + partial;
            }
            else
            {
                tone = smooth(tone, x[i], c);
                if (coefficientOf(tone) != a)
                    setCoefficient(coefficientOf(tone));
                if (y[i] != depthOf)
                {
                    depthOf = y[i];
                    depthTarget = curve(depthOf, 0.0, 0.97, 0.5);
                }
                depth = smooth(depth, depthTarget, c);
                e = clampValue(depth, 0.0, 1.0);

                rest = ((power[sections] * input + weight[5] * w[0]) + (weight[4] * w[1] + weight[3] * w[2]))
                       + (weight[2] * w[3] + (weight[1] * w[4] + weight[0] * w[5]));
            }

            // carried[k]: what the stored states add to the output of section k, as pairwise sums:
            // a state's update waits for no chain of sections.
            carried[0] = splat(0.0);
            carried[1] = weight[0] * w[0];
            carried[2] = weight[1] * w[0] + weight[0] * w[1];
            carried[3] = (weight[2] * w[0] + weight[1] * w[1]) + weight[0] * w[2];
            carried[4] = (weight[3] * w[0] + weight[2] * w[1]) + (weight[1] * w[2] + weight[0] * w[3]);
            carried[5] = ((weight[4] * w[0] + weight[3] * w[1]) + (weight[2] * w[2] + weight[1] * w[3]))
                         + weight[0] * w[4];

            // Only a multiply-add follows the tanh: a^6 e tanh(last) onto the rest of the output,
            // with the sign of last put into the multipliers while the tanh is in flight. Each
            // channel's loop stays in scalars: no lane moves on the way round.
            const double gain = power[sections][0] * e;
            const double magnitudeLeft = tanhFeedbackMagnitude(lastLeft);
            const double magnitudeRight = tanhFeedbackMagnitude(lastRight);
            const double outLeft = rest[0] + std::copysign(gain, lastLeft) * magnitudeLeft;
            const double outRight = rest[1] + std::copysign(gain, lastRight) * magnitudeRight;
            const Double2 signedDepth { std::copysign(e, lastLeft), std::copysign(e, lastRight) };
            const Double2 v = input + signedDepth * Double2 { magnitudeLeft, magnitudeRight };
            const Double2 chainOut { outLeft, outRight };
            lastLeft = outLeft;
            lastRight = outRight;

            if constexpr (resting)
                partial = (((next[0] * w[0] + next[1] * w[1]) + (next[2] * w[2] + next[3] * w[3]))
                           + (next[4] * w[4] + next[5] * w[5]))
                          + nextOfV * v;

            // Section k's input is (-a)^k v + carried[k]; its new state adds a w. Held a flushes
            // the states every 32 samples instead of every sample: they decay at least as fast as
            // a^n once the input stops, so a state reaches at most 32 samples of denormal values.
            for (int k = 0; k < sections; ++k)
            {
                w[k] = power[k] * v + (carried[k] + coefficient * w[k]);
                if (! resting || (i & 31) == 31)
                    w[k] = flushDenormalPair(w[k]);
            }

            b.output(i, splat(0.5) * (input + chainOut));
        }

        s.tone = tone;
        s.depth = depth;
        for (int k = 0; k < sections; ++k)
        {
            s.left[k] = w[k][0];
            s.right[k] = w[k][1];
        }
        s.lastLeft = flushDenormal(lastLeft);
        s.lastRight = flushDenormal(lastRight);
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
