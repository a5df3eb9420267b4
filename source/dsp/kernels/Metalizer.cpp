// Plain per-sample reference: PlainMetalizer in tests/dsp/references/PlainDelays.h.
#include "dsp/kernels/Metalizer.h"

#include "dsp/HotLoop.h"

#include "dsp/blocks/StereoPair.h"
#include "dsp/blocks/Tanh.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/DelayLine.h"

#include <algorithm>

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::Metalizer
{

void State::reset()
{
    tone = 0.0;
    delayTime = 0.0;
    leftFeedback = rightFeedback = 0.0;
    leftLine.reset(192000);
    rightLine.reset(192000);
}

namespace
{
    double delayTarget(double x, double sampleRate) noexcept { return sampleRate * 0.001 * curve(x, 1.0, 40.0, 2.0); }

    using namespace Runs;

    // The echo comes back after at least 1 ms, longer than a run: a run reads its echoes first,
    // takes their tanh four at a time, and only the damping one-pole is left per sample. The
    // tanh is tanhRun (relative error below 1e-15, Tanh.h); against the plain formula the output stays
    // within 1e-10 over 10 s of noise at the most feedback, mostly from fused multiply-adds in
    // the smoothers. Runs that start with a shorter delay (it slides up from 0 after a reset) go
    // sample by sample. Resting: X and Y are constant over the block and both smoothers sit on
    // their fixed points: damping, delay and drive are the same for every sample. Gliding: X is
    // held over the block and both smoothers glide towards it in closed form (HeldGlide),
    // as after every reset, instead of stepping one after another. Moving: X changes within it.
    // Forced inline: only code inlined into process() gets its per-CPU clones.
    enum class Controls { resting, gliding, moving };

    template <Controls mode>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c)
    {
        constexpr bool resting = mode == Controls::resting;
        const double* x = b.x;
        const double* y = b.y;

        // Histories live in registers during the block: the line writes could alias them.
        double tone = s.tone, delayTime = s.delayTime;
        double feedbackLeft = s.leftFeedback, feedbackRight = s.rightFeedback;
        double damping = 0.25 * tone + 0.3;
        double drive = b.n > 0 ? 0.4 * y[0] + 0.6 : 0.0;

        double tones[runLength], dampings[runLength], delays[runLength], drives[runLength];
        const double target = b.n > 0 ? delayTarget(x[0], s.sampleRate) : 0.0;
        double echoLeft[runLength], echoRight[runLength], shapedLeft[runLength], shapedRight[runLength];
        double scratchLeft[runLength], scratchRight[runLength];

        for (int start = 0; start < b.n; start += runLength)
        {
            const int len = std::min(runLength, b.n - start);
            const double* inLeft = b.left + start;
            const double* inRight = b.right + start;

            double shortest = delayTime;
            if constexpr (mode == Controls::gliding)
            {
                s.glide.run(tone, x[0], tones, len);
                s.glide.run(delayTime, target, delays, len);
                for (int k = 0; k < len; ++k)
                {
                    dampings[k] = 0.25 * tones[k] + 0.3;
                    drives[k] = 0.4 * y[start + k] + 0.6;
                }
                shortest = *std::min_element(delays, delays + len);
            }
            else if constexpr (mode == Controls::moving)
            {
                for (int k = 0; k < len; ++k)
                {
                    tone = smooth(tone, x[start + k], c);
                    dampings[k] = 0.25 * tone + 0.3;
                    delayTime = smooth(delayTime, delayTarget(x[start + k], s.sampleRate), c);
                    delays[k] = delayTime;
                    drives[k] = 0.4 * y[start + k] + 0.6;
                }
                shortest = *std::min_element(delays, delays + len);
            }

            if (shortest < len + 3)
            {
                // The echo may land inside the run: one sample at a time.
                Double2 feedback { feedbackLeft, feedbackRight };
                for (int k = 0; k < len; ++k)
                {
                    if constexpr (! resting)
                    {
                        damping = dampings[k];
                        drive = drives[k];
                    }
                    const Double2 input = b.input(start + k);
                    const Double2 echo = readCubic(s.leftLine, s.rightLine, resting ? delayTime : delays[k]);
                    const Double2 saturated = tanhPair(splat(drive) * echo);
                    const Double2 next = feedback + (saturated - feedback) * splat(damping);
                    writeAndAdvance(s.leftLine, s.rightLine, input + next);
                    feedback = flushDenormalPair(next);
                    b.output(start + k, splat(0.5) * (input + echo));
                }
                feedbackLeft = feedback[0];
                feedbackRight = feedback[1];
                continue;
            }

            if constexpr (resting)
            {
                readCubicRun(s.leftLine, s.rightLine, delayTime, echoLeft, echoRight, len);
                for (int k = 0; k < len; ++k)
                {
                    shapedLeft[k] = drive * echoLeft[k];
                    shapedRight[k] = drive * echoRight[k];
                }
            }
            else
            {
                readCubicRun(s.leftLine, s.rightLine, delays, echoLeft, echoRight, len);
                for (int k = 0; k < len; ++k)
                {
                    shapedLeft[k] = drives[k] * echoLeft[k];
                    shapedRight[k] = drives[k] * echoRight[k];
                }
            }
            tanhRun(shapedLeft, len);
            tanhRun(shapedRight, len);

            // f + (v - f) a as f (1 - a) + v a: one multiply-add per sample on the chain.
            // Written straight into the lines where the run does not wrap.
            double* writeLeft = s.leftLine.runSlot(scratchLeft, len);
            double* writeRight = s.rightLine.runSlot(scratchRight, len);
            for (int k = 0; k < len; ++k)
            {
                const double a = resting ? damping : dampings[k];
                feedbackLeft = feedbackLeft * (1.0 - a) + shapedLeft[k] * a;
                feedbackRight = feedbackRight * (1.0 - a) + shapedRight[k] * a;
                writeLeft[k] = flushed(inLeft[k] + feedbackLeft);
                writeRight[k] = flushed(inRight[k] + feedbackRight);
            }
            feedbackLeft = flushDenormal(feedbackLeft);
            feedbackRight = flushDenormal(feedbackRight);
            writeRun(s.leftLine, s.rightLine, writeLeft, writeRight, len);

            for (int k = 0; k < len; ++k)
            {
                b.outLeft[start + k] = 0.5 * (inLeft[k] + echoLeft[k]);
                b.outRight[start + k] = 0.5 * (inRight[k] + echoRight[k]);
            }
        }

        s.tone = tone;
        s.delayTime = delayTime;
        s.leftFeedback = feedbackLeft;
        s.rightFeedback = feedbackRight;
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(30.0);
    const StereoBlock block(in, out, n);
    const double* x = block.x;

    if (block.controlsConstant() && smooth(tone, x[0], c) == tone
        && smooth(delayTime, delayTarget(x[0], sampleRate), c) == delayTime)
        render<Controls::resting>(*this, block, c);
    else if (n > 0 && isConstant(x, n))
    {
        glide.prepare(c);
        render<Controls::gliding>(*this, block, c);
    }
    else
        render<Controls::moving>(*this, block, c);
}

} // namespace Quorvane::Metalizer
