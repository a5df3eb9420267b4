// Plain per-sample reference: PlainChore in tests/dsp/references/PlainDelays.h.
#include "dsp/kernels/Chore.h"

#include "dsp/HotLoop.h"

#include "dsp/blocks/StereoPair.h"
#include "dsp/blocks/Tanh.h"
#include "dsp/blocks/DelayLine.h"
#include "dsp/blocks/Glide.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::Chore
{

void State::reset()
{
    feedback = 0.0;
    phase = 0.0;
    inverseRate = safeDivide(1.0, sampleRate); // a zero rate must not reach the phase maths as infinity
    rightFeedback = leftFeedback = 0.0;
    rightLine.reset(200000);
    leftLine.reset(200000);
}

namespace
{
    using namespace Runs;

    /** curve(x, 0.001, 8, 2.5) with x^2.5 taken as x^2 sqrt(x): within an ulp or two of pow at a
        fraction of its cost, which a moving X pays every sample. */
    double rateCurve(double x) noexcept
    {
        const double p = x * x * std::sqrt(x);
        if (! std::isfinite(p) || std::abs(p) >= 8.98846567431158e307)
            return 0.001;
        return 0.001 + (8.0 - 0.001) * p;
    }

    /** The feedback gain Y sets: 0 to 0.98 (before the echo's 0.2). */
    double feedbackTarget(double y) noexcept { return curve(y, 0.0, 0.98, 1.0); }

    // The delay never drops below 11 ms, longer than a run at any usual rate: a run reads its
    // echoes first, takes their tanh four at a time (tanhRun, relative error below 1e-15, Tanh.h), and
    // only the one-pole feedback is left per sample. Against the plain formula the output stays
    // within 1e-10 over 10 s of noise at the most feedback, mostly from fused multiply-adds.
    // With resting set, Y is constant over the block and the feedback gain sits on its fixed
    // point. The LFO keeps moving either way.
    // Forced inline: only code inlined into process() gets its per-CPU clones.
    template <bool resting>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c)
    {
        const double* x = b.x;
        const double* y = b.y;
        const double msToSamples = s.sampleRate * 0.001;

        // Histories live in registers during the block: the line writes could alias them.
        double gain = s.feedback;
        double phase = s.phase;
        double stateLeft = s.leftFeedback, stateRight = s.rightFeedback;

        // The rate's power is recomputed only when X changes.
        double rateOf = std::numeric_limits<double>::quiet_NaN();
        double step = 0.0;

        double gains[runLength], delays[runLength];
        // Each channel's run at a fixed place (right from runLength on), so that one pass takes
        // the tanh of both; what lies past a short run must be a number.
        double echoes[2 * runLength] {}, shaped[2 * runLength];
        double* const echoLeft = echoes;
        double* const echoRight = echoes + runLength;
        double scratchLeft[runLength], scratchRight[runLength];

        for (int start = 0; start < b.n; start += runLength)
        {
            const int len = std::min(runLength, b.n - start);
            const double* inLeft = b.left + start;
            const double* inRight = b.right + start;

            for (int k = 0; k < len; ++k)
            {
                const int i = start + k;
                if constexpr (! resting)
                    gain = smooth(gain, feedbackTarget(y[i]), c);
                gains[k] = 0.2 * gain;

                if (x[i] != rateOf)
                {
                    rateOf = x[i];
                    step = s.inverseRate * rateCurve(rateOf);
                }
                phase = wrapUnit(phase + step);
                delays[k] = phase;
            }
            // The triangle and the delay it sets, four at a time; curve(tri, 11, 30, 1) without its
            // guard, as tri is always a number in [0, 1].
            for (int k = 0; k < len; ++k)
            {
                const double p = delays[k];
                const double tri = p < 0.5 ? 2.0 * p : 1.0 - 2.0 * (p - 0.5);
                delays[k] = msToSamples * (11.0 + (30.0 - 11.0) * tri);
            }

            if (! readsPrecedeChunk(delays, len))
            {
                // Only at rates far below any host's: one sample at a time.
                Double2 state { stateLeft, stateRight };
                for (int k = 0; k < len; ++k)
                {
                    const Double2 echo = readCubic(s.leftLine, s.rightLine, delays[k]);
                    const Double2 input = b.input(start + k);
                    state = splat(0.8) * state + splat(gains[k]) * tanhPair(echo);
                    writeAndAdvance(s.leftLine, s.rightLine, input + state);
                    state = flushDenormalPair(state);
                    b.output(start + k, splat(0.5) * (input + echo));
                }
                stateLeft = state[0];
                stateRight = state[1];
                continue;
            }

            readCubicRun(s.leftLine, s.rightLine, delays, echoLeft, echoRight, len);
            tanhRun(echoes, shaped, 2 * runLength);
            for (int k = 0; k < len; ++k)
            {
                shaped[k] *= gains[k];
                shaped[runLength + k] *= gains[k];
            }

            // Written straight into the lines where the run does not wrap.
            double* writeLeft = s.leftLine.runSlot(scratchLeft, len);
            double* writeRight = s.rightLine.runSlot(scratchRight, len);
            for (int k = 0; k < len; ++k)
            {
                stateLeft = 0.8 * stateLeft + shaped[k];
                stateRight = 0.8 * stateRight + shaped[runLength + k];
                writeLeft[k] = flushed(inLeft[k] + stateLeft);
                writeRight[k] = flushed(inRight[k] + stateRight);
            }
            stateLeft = flushDenormal(stateLeft);
            stateRight = flushDenormal(stateRight);
            writeRun(s.leftLine, s.rightLine, writeLeft, writeRight, len);

            for (int k = 0; k < len; ++k)
            {
                b.outLeft[start + k] = 0.5 * (inLeft[k] + echoLeft[k]);
                b.outRight[start + k] = 0.5 * (inRight[k] + echoRight[k]);
            }
        }

        s.feedback = gain;
        s.phase = phase;
        s.leftFeedback = stateLeft;
        s.rightFeedback = stateRight;
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(30.0);
    inverseRate = safeDivide(1.0, sampleRate); // a zero rate must not reach the phase maths as infinity
    const StereoBlock block(in, out, n);

    // X only sets the LFO's rate, which moves either way.
    if (pathOf(n, { block.y }, [&] { return isSettled(feedback, feedbackTarget(block.y[0]), c); }) == ControlPath::resting)
        render<true>(*this, block, c);
    else
        render<false>(*this, block, c);
}

} // namespace Quorvane::Chore
