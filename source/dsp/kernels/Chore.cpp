#include "dsp/kernels/Chore.h"

#include "dsp/HotLoop.h"

#include "dsp/StereoPair.h"

#include <algorithm>
#include <limits>

namespace Quorvane::Chore
{

void State::reset()
{
    feedback = 0.0;
    phase = 0.0;
    inverseRate = safeDivide(1.0, sr); // a zero rate must not reach the phase maths as infinity
    rightFeedback = leftFeedback = 0.0;
    rightLine.reset("m_delay_3", 200000);
    leftLine.reset("m_delay_4", 200000);
}

namespace
{
    // With resting set, Y is constant over the block and the feedback gain sits on its fixed
    // point. The LFO keeps moving either way.
    // Forced inline: only code inlined into process() gets its per-CPU clones.
    template <bool resting>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c)
    {
        const double* x = b.x;
        const double* y = b.y;
        const double msToSamples = s.sr * 0.001;

        // Histories live in registers during the block: the line writes could alias them.
        double gain = s.feedback;
        double phase = s.phase;
        Double2 state { s.leftFeedback, s.rightFeedback };

        // The rate's power is recomputed only when X changes.
        double rateOf = std::numeric_limits<double>::quiet_NaN();
        double step = 0.0;

        // The delay never drops below 11 ms, longer than a chunk at any usual rate: the reads
        // and their tanh then run for the whole chunk first, free of the feedback chain.
        constexpr int chunkLength = 32;
        double gains[chunkLength], delays[chunkLength];
        Double2 echoes[chunkLength], saturated[chunkLength];

        for (int start = 0; start < b.n; start += chunkLength)
        {
            const int len = std::min(chunkLength, b.n - start);
            for (int k = 0; k < len; ++k)
            {
                const int i = start + k;
                if constexpr (! resting)
                    gain = smooth(gain, curve(y[i], 0.0, 0.98, 1.0), c);
                gains[k] = gain;

                if (x[i] != rateOf)
                {
                    rateOf = x[i];
                    step = s.inverseRate * curve(rateOf, 0.001, 8.0, 2.5);
                }
                phase = wrapUnit(phase + step);

                const double tri = phase < 0.5 ? 2.0 * phase : 1.0 - 2.0 * (phase - 0.5);
                delays[k] = msToSamples * curve(tri, 11.0, 30.0, 1.0);
            }

            const bool readFirst = readsPrecedeChunk(delays, len);
            if (readFirst)
                for (int k = 0; k < len; ++k)
                {
                    echoes[k] = readCubic(s.leftLine, s.rightLine, delays[k], k);
                    saturated[k] = tanhPair(echoes[k]);
                }

            for (int k = 0; k < len; ++k)
            {
                if (! readFirst)
                {
                    echoes[k] = readCubic(s.leftLine, s.rightLine, delays[k]);
                    saturated[k] = tanhPair(echoes[k]);
                }
                const Double2 input = b.input(start + k);
                state = splat(0.8) * state + splat(0.2) * splat(gains[k]) * saturated[k];
                writeAndAdvance(s.leftLine, s.rightLine, input + state);
                state = flushDenormalPair(state);

                b.output(start + k, splat(0.5) * (input + echoes[k]));
            }
        }

        s.feedback = gain;
        s.phase = phase;
        s.leftFeedback = state[0];
        s.rightFeedback = state[1];
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(30.0, sr);
    inverseRate = safeDivide(1.0, sr); // a zero rate must not reach the phase maths as infinity
    const StereoBlock block(in, out, n);

    if (n > 0 && isConstant(block.y, n) && smooth(feedback, curve(block.y[0], 0.0, 0.98, 1.0), c) == feedback)
        render<true>(*this, block, c);
    else
        render<false>(*this, block, c);
}

} // namespace Quorvane::Chore
