// Plain per-sample reference: PlainBotDelay in tests/dsp/references/PlainDelays.h.
#include "dsp/kernels/BotDelay.h"

#include "dsp/HotLoop.h"

#include "dsp/blocks/StereoPair.h"
#include "dsp/blocks/Tanh.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/DelayLine.h"

#include <algorithm>

#include <limits>

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::BotDelay
{

void State::reset()
{
    delayTime = 0.0;
    shifter.reset();
    inverseRate = safeDivide(1.0, sampleRate); // a zero rate must not reach the phase maths as infinity
    leftEchoLine.reset(400000);
    rightEchoLine.reset(400000);
    leftShifterLine.reset(200000);
    rightShifterLine.reset(200000);
}

namespace
{
    // The effect's targets, once: the resting test and every render path read them here.

    /** The shifter's window Y sets, in milliseconds: 200 down to 60. */
    double windowMs(double y) noexcept { return curve(1.0 - y, 60.0, 200.0, 1.5); }

    /** The same window in samples: the target the window glides to. */
    double windowSamples(double windowMilliseconds, double sampleRate) noexcept
    {
        return windowMilliseconds * sampleRate * 0.001;
    }

    using namespace Runs;

    // The echo comes back after at least 1/64 beat, longer than a run, so a run reads its echoes
    // first and writes their share into the shifter lines before it reads those: each shifter
    // read then sees what the per-sample order would have written before it. The head gains of
    // a run are worked out four at a time, the tanh too (tanhRun, relative error below 1e-15, Tanh.h).
    // Against the plain formula the output stays within 1e-8 over 10 s of noise at the most
    // feedback, from fused multiply-adds in the smoothers and the heads and the smoothers' closed
    // form. Runs whose echo is shorter (the delay slides up from 0 after a reset) go sample by
    // sample, as does the first run after a reset, when the shifter lines have never been
    // written. Forced inline: only code inlined into process() gets its per-CPU clones.

    /** How X and Y behave over a block: moving within it, held while the smoothers glide
        towards what they select (their values then come from the closed form, four at a time,
        instead of one smoothing step after another), or held with both smoothers resting on
        their fixed points. */
    enum class Controls
    {
        moving,
        held,
        resting
    };

    using Glide = HeldGlide<runLength>;

    template <Controls controls>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c20, double c30, double beatMs,
                                              const Glide* delayGlide, const Glide* windowGlide)
    {
        constexpr bool moving = controls == Controls::moving;
        const double* x = b.x;
        const double* y = b.y;

        // Histories live in registers during the block: the line writes could alias them.
        double delayTime = s.delayTime;
        TwoHeadShifter heads = s.shifter;

        // What X and Y select is recomputed only when they change.
        double delayOf = std::numeric_limits<double>::quiet_NaN();
        double target = 0.0;
        double depthOf = std::numeric_limits<double>::quiet_NaN();
        double feedback = 0.0, increment = 0.0, windowTarget = 0.0;
        bool zeroInterval = true;
        const auto select = [&](double depth) __attribute__((always_inline)) {
            if (depth == depthOf)
                return;
            depthOf = depth;
            feedback = curve(depthOf, 0.3, 0.8, 1.2);
            const double semitones = clampValue(curve(depthOf, 0.0, 24.0, 1.0), -48.0, 48.0);
            const double ms = windowMs(depthOf);
            increment = TwoHeadShifter::increment(semitones, ms, s.inverseRate);
            windowTarget = windowSamples(ms, s.sampleRate);
            zeroInterval = semitones == 0.0;
        };

        double delays[runLength], windows[runLength], feedbacks[runLength], taps[runLength], secondTaps[runLength];
        if constexpr (! moving)
            target = tempoDelaySamples(x[0], beatMs, s.sampleRate);
        double echoLeft[runLength], echoRight[runLength];
        // Read four at a time up to len rounded up: what lies past len must be a number.
        double phases[runLength] {}, secondPhases[runLength] {};
        double nearLeft[runLength] {}, nearRight[runLength] {}, farLeft[runLength] {}, farRight[runLength] {};
        // Each channel's run at a fixed place (right from runLength on), so that one pass takes
        // the tanh of both.
        double shifted[2 * runLength] {};
        double scratchLeft[runLength], scratchRight[runLength];

        for (int start = 0; start < b.n; start += runLength)
        {
            const int len = std::min(runLength, b.n - start);
            const double* inLeft = b.left + start;
            const double* inRight = b.right + start;

            if constexpr (controls == Controls::held)
            {
                select(y[start]);
                delayGlide->run(delayTime, target, delays, len);
                windowGlide->run(heads.window, windowTarget, windows, len);
            }
            for (int k = 0; k < len; ++k)
            {
                const int i = start + k;
                if constexpr (moving)
                {
                    if (x[i] != delayOf)
                    {
                        delayOf = x[i];
                        target = tempoDelaySamples(delayOf, beatMs, s.sampleRate);
                    }
                    delayTime = smooth(delayTime, target, c20);
                }
                if constexpr (! (controls == Controls::held))
                    delays[k] = delayTime;

                select(y[i]);
                feedbacks[k] = feedback;

                if constexpr (moving)
                    heads.glideWindow(windowTarget, c30);
                const double window = controls == Controls::held ? windows[k] : heads.window;
                const double phase = heads.advance(increment);
                const double second = TwoHeadShifter::secondPhase(phase);
                phases[k] = phase;
                secondPhases[k] = second;
                taps[k] = phase * window;
                secondTaps[k] = zeroInterval ? taps[k] : second * window;
            }

            const bool fresh = s.leftShifterLine.reader == s.leftShifterLine.writer;
            if (fresh || *std::min_element(delays, delays + len) < len + 3)
            {
                // One sample at a time, over the controls and heads already worked out.
                for (int k = 0; k < len; ++k)
                {
                    const Double2 echo = readCubic(s.leftEchoLine, s.rightEchoLine, delays[k]);
                    const Double2 gains = TwoHeadShifter::halfSine(Double2 { phases[k], secondPhases[k] });
                    const Double2 shaped =
                        tanhPair(splat(gains[1]) * readLinear(s.leftShifterLine, s.rightShifterLine, secondTaps[k])
                                 + splat(gains[0]) * readLinear(s.leftShifterLine, s.rightShifterLine, taps[k]));

                    const Double2 input = b.input(start + k);
                    writeAndAdvance(s.leftEchoLine, s.rightEchoLine, input + shaped);
                    writeAndAdvance(s.leftShifterLine, s.rightShifterLine, echo * splat(feedbacks[k]));
                    b.output(start + k, splat(0.5) * (input + echo));
                }
                continue;
            }

            readCubicRun(s.leftEchoLine, s.rightEchoLine, delays, echoLeft, echoRight, len);

            const DelayHead shifterLeft = s.leftShifterLine.head();
            const DelayHead shifterRight = s.rightShifterLine.head();
            {
                double* writeLeft = s.leftShifterLine.runSlot(scratchLeft, len);
                double* writeRight = s.rightShifterLine.runSlot(scratchRight, len);
                for (int k = 0; k < len; ++k)
                {
                    writeLeft[k] = echoLeft[k] * feedbacks[k];
                    writeRight[k] = echoRight[k] * feedbacks[k];
                }
                writeRun(s.leftShifterLine, s.rightShifterLine, writeLeft, writeRight, len);
            }

            readLinearRunAfterWrites(shifterLeft, shifterRight, taps, nearLeft, nearRight, len);
            readLinearRunAfterWrites(shifterLeft, shifterRight, secondTaps, farLeft, farRight, len);
            for (int k = 0; k < len; k += 4)
            {
                const Double4 g1 = TwoHeadShifter::halfSine(loadV<Double4>(phases + k));
                const Double4 g2 = TwoHeadShifter::halfSine(loadV<Double4>(secondPhases + k));
                storeV(g2 * loadV<Double4>(farLeft + k) + g1 * loadV<Double4>(nearLeft + k), shifted + k);
                storeV(g2 * loadV<Double4>(farRight + k) + g1 * loadV<Double4>(nearRight + k), shifted + runLength + k);
            }
            tanhRun(shifted, 2 * runLength);

            double* writeLeft = s.leftEchoLine.runSlot(scratchLeft, len);
            double* writeRight = s.rightEchoLine.runSlot(scratchRight, len);
            for (int k = 0; k < len; ++k)
            {
                writeLeft[k] = inLeft[k] + shifted[k];
                writeRight[k] = inRight[k] + shifted[runLength + k];
            }
            writeRun(s.leftEchoLine, s.rightEchoLine, writeLeft, writeRight, len);

            for (int k = 0; k < len; ++k)
            {
                b.outLeft[start + k] = 0.5 * (inLeft[k] + echoLeft[k]);
                b.outRight[start + k] = 0.5 * (inRight[k] + echoRight[k]);
            }
        }

        s.delayTime = delayTime;
        s.shifter = heads;
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c20 = slide(20.0);
    const double c30 = slide(30.0);
    inverseRate = safeDivide(1.0, sampleRate); // a zero rate must not reach the phase maths as infinity
    const double beatMs = beatLengthMs(tempo);
    const StereoBlock block(in, out, n);
    const double* x = block.x;
    const double* y = block.y;

    switch (pathOf(n, { x, y }, [&] {
        return isSettled(delayTime, tempoDelaySamples(x[0], beatMs, sampleRate), c20)
               && isSettled(shifter.window, windowSamples(windowMs(y[0]), sampleRate), c30);
    }))
    {
        case ControlPath::moving: render<Controls::moving>(*this, block, c20, c30, beatMs, nullptr, nullptr); break;
        case ControlPath::resting: render<Controls::resting>(*this, block, c20, c30, beatMs, nullptr, nullptr); break;
        case ControlPath::gliding:
        {
            const Glide delayGlide(c20), windowGlide(c30);
            render<Controls::held>(*this, block, c20, c30, beatMs, &delayGlide, &windowGlide);
            break;
        }
    }
}

} // namespace Quorvane::BotDelay
