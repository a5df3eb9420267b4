// Plain per-sample reference: PlainPhased in tests/dsp/references/PlainModulation.h.
#include "dsp/kernels/Phased.h"

#include "dsp/HotLoop.h"

#include "dsp/blocks/StereoPair.h"
#include "dsp/blocks/Tanh.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/DelayLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::Phased
{

void State::reset()
{
    tone = depth = 0.0;
    for (int k = 0; k < numSections; ++k)
        left[k] = right[k] = 0.0;
    lastLeft = lastRight = 0.0;
    glide.prepare(slide(60.0));
}

namespace
{

    double coefficientOf(double tone) noexcept { return tone <= 0.0 ? 0.88 : 0.88 + 0.1 * std::min(tone, 1.0); }

    struct Feedback
    {
        double outLeft, outRight; // this sample's outputs
        Double2 v;                // the chain's input for the next
    };

    /** The step after the feedback tanh: gain (a^6 e) times the tanh of the last outputs onto the
        rest of this sample's output, and e times it onto the input, with the signs of the last
        outputs put into the multipliers while the tanh is in flight. */
    [[gnu::always_inline]] inline Feedback feedback(Double2 rest, Double2 input, double gain, double e, double lastLeft,
                                                    double lastRight) noexcept
    {
        const double magnitudeLeft = tanhFeedbackMagnitude(lastLeft);
        const double magnitudeRight = tanhFeedbackMagnitude(lastRight);
        const Double2 signedDepth { std::copysign(e, lastLeft), std::copysign(e, lastRight) };
        return { rest[0] + std::copysign(gain, lastLeft) * magnitudeLeft,
                 rest[1] + std::copysign(gain, lastRight) * magnitudeRight,
                 input + signedDepth * Double2 { magnitudeLeft, magnitudeRight } };
    }

    /** What a block leaves for the next: the smoothed controls, the sections' states and the
        last outputs. */
    [[gnu::always_inline]] inline void keep(State& s, double tone, double depth, const Double2* w, double lastLeft,
                                            double lastRight) noexcept
    {
        s.tone = tone;
        s.depth = depth;
        for (int k = 0; k < State::numSections; ++k)
        {
            s.left[k] = w[k][0];
            s.right[k] = w[k][1];
        }
        s.lastLeft = flushDenormal(lastLeft);
        s.lastRight = flushDenormal(lastRight);
    }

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
            const Feedback f = feedback(rest, input, power[sections][0] * e, e, lastLeft, lastRight);
            const double outLeft = f.outLeft, outRight = f.outRight;
            const Double2 v = f.v;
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

        keep(s, tone, depth, w, lastLeft, lastRight);
    }

    // X and Y held over the block while tone and depth still glide towards them (after a reset,
    // or when a control jumped between blocks): a and e move every sample. Each sample's output
    // is a^6 of its v plus what the states add, sum over k of weight[5 - k] w[k]; that sum is
    // worked out from the states as they are while the tanh is in flight. The states' update then
    // takes power[k] v plus stuff[k], what each state adds to its new value, from a running sum
    // over the sections before it. So each sample reads a, 1 - a^2, two weights and the powers:
    // fewer values than the resting form would need, and no second pass over the run (the
    // longer wait of the sum on the last update hides behind the tanh's). The coefficients of a
    // run of samples come first, four samples at a time, from the glides in closed form
    // (HeldGlide).
    // Built on its own (with its own per-CPU clones): inlined next to render<true>, it made the
    // compiler keep the resting loop's values in worse places.
    QUORVANE_HOT_LOOP void renderGlide(State& s, const double* const* in, double* const* out, int n)
    {
        const StereoBlock b(in, out, n);
        constexpr int sections = State::numSections;
        constexpr int runLength = 64;
        static_assert(runLength <= decltype(s.glide)::length, "a run's glide fits its powers");

        const double toneTarget = b.x[0];
        const double depthTarget = curve(b.y[0], 0.0, 0.97, 0.5);

        Double2 w[sections];
        for (int k = 0; k < sections; ++k)
            w[k] = Double2 { s.left[k], s.right[k] };
        double lastLeft = s.lastLeft, lastRight = s.lastRight;
        double tone = s.tone, depth = s.depth;

        // Per sample: a, (-a)^k for k = 1..6, weight[n / 2] = (1 - a^2) (-a)^n for even n, e and a^6 e.
        alignas(32) double tones[runLength], depths[runLength];
        alignas(32) double coefficient[runLength], power[sections + 1][runLength], weight[sections / 2][runLength];
        alignas(32) double depthOf[runLength], gainOf[runLength];
        for (int k = 0; k < runLength; ++k)
            power[0][k] = 1.0;

        for (int start = 0; start < b.n; start += runLength)
        {
            const int m = std::min(runLength, b.n - start);
            const int count = (m + 3) & ~3; // the run in whole vectors
            double toneAfter = tone, depthAfter = depth;
            s.glide.run(toneAfter, toneTarget, tones, m, count);
            s.glide.run(depthAfter, depthTarget, depths, m, count);
            for (int j = 0; j < count; j += 4)
            {
                const Double4 t = loadV<Double4>(tones + j);
                // coefficientOf() and clampValue() lane by lane.
                const Double4 a = t <= 0.0 ? splat4(0.88) : 0.88 + 0.1 * (1.0 < t ? splat4(1.0) : t);
                storeV(a, coefficient + j);
                Double4 p = splat4(1.0);
                const Double4 oneLess = 1.0 - a * a;
                storeV(oneLess, weight[0] + j);
                for (int k = 1; k <= sections; ++k)
                {
                    p = p * -a;
                    storeV(p, power[k] + j);
                    if (k % 2 == 0 && k < sections)
                        storeV(oneLess * p, weight[k / 2] + j);
                }
                const Double4 d = loadV<Double4>(depths + j);
                const Double4 e = d <= 0.0 ? splat4(0.0) : (d > 1.0 ? splat4(1.0) : d);
                storeV(e, depthOf + j);
                storeV(p * e, gainOf + j);
            }
            const auto at = [](const double* row, int j) { return splat(row[j]); };
            for (int j = 0; j < m; ++j)
            {
                const int i = start + j;
                const Double2 input = b.input(i);
                const Double2 a = at(coefficient, j), oneLess = at(weight[0], j);
                // What the states add to the output: sum over k of (1 - a^2) (-a)^(5 - k) w[k], in
                // pairs of states with the even powers.
                const Double2 rest = at(power[sections], j) * input
                                     + ((oneLess * (w[5] - a * w[4]) + at(weight[1], j) * (w[3] - a * w[2]))
                                        + at(weight[2], j) * (w[1] - a * w[0]));

                // What the stored states add to each section's new state, before v is known:
                // stuff[k] = (1 - a^2) s[k] + a w[k] with s[k] = sum over i < k of (-a)^(k - 1 - i) w[i].
                Double2 stuff[sections];
                {
                    Double2 sum = w[0];
                    stuff[0] = a * w[0];
                    for (int k = 1; k < sections; ++k)
                    {
                        stuff[k] = oneLess * sum + a * w[k];
                        if (k + 1 < sections)
                            sum = w[k] - a * sum;
                    }
                }

                const Feedback f = feedback(rest, input, gainOf[j], depthOf[j], lastLeft, lastRight);
                const double outLeft = f.outLeft, outRight = f.outRight;
                const Double2 v = f.v;
                lastLeft = outLeft;
                lastRight = outRight;

                for (int k = 0; k < sections; ++k)
                {
                    w[k] = at(power[k], j) * v + stuff[k];
                    if (j == m - 1) // the states decay at least as a^n: flushed once a run
                        w[k] = flushDenormalPair(w[k]);
                }
                b.output(i, splat(0.5) * (input + Double2 { outLeft, outRight }));
            }
            tone = toneAfter;
            depth = depthAfter;
        }

        keep(s, tone, depth, w, lastLeft, lastRight);
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(60.0);
    const StereoBlock block(in, out, n);
    const double* x = block.x;
    const double* y = block.y;

    if (! block.controlsConstant())
        render<false>(*this, block, c);
    else if (smooth(tone, x[0], c) == tone && smooth(depth, curve(y[0], 0.0, 0.97, 0.5), c) == depth)
        render<true>(*this, block, c);
    else
        renderGlide(*this, in, out, n);
}

} // namespace Quorvane::Phased
