// Plain per-sample reference: PlainPingPong in tests/dsp/references/PlainDelays.h.
#include "dsp/kernels/PingPong.h"

#include "dsp/HotLoop.h"

#include "dsp/blocks/StereoPair.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/DelayLine.h"

#include <algorithm>
#include <limits>

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::PingPong
{

void State::reset()
{
    depth = 0.0;
    delayTime = 0.0;
    l1 = l2 = r1 = r2 = 0.0;
    leftLine.reset(400000);
    rightLine.reset(400000);
}

namespace
{
    // Runs: while the delay is longer than the run, every echo of the run was written before
    // it, so the run's echoes are read first as arrays, the feedback filters run on them, and
    // the run's line inputs are written at once. The values are those of the per-sample form;
    // only fused multiply-adds and the smoothers' closed form while X and Y are held round
    // differently (within 1e-9 after 10 s at full feedback). Everything is inlined into each
    // per-CPU build of process(): stepped by the base build and tested by the FMA build, the
    // smoothers' fixed points would differ in the last bit and the block would never rest.
    constexpr int runLength = 64;

    /** Histories of the feedback filters: lane 0 filters into the left line, lane 1 into the right. */
    struct Feedback
    {
        Double2 stage1, stage2;

        /** One sample: the echo in, the two line inputs out. */
        [[gnu::always_inline]] Double2 step(Double2 echo, Double2 input, double feedback) noexcept
        {
            const Double2 crossed { echo[1], echo[0] }; // right echo to the left line and back
            // s + (v - s) k regrouped as s (1 - k) + v k: the histories' loops are one multiply-add
            // and the flush long (1 - 0.999 and 1 - 0.25 are exact).
            const Double2 next1 = stage1 * splat(1.0 - 0.999) + splat(feedback) * crossed * splat(0.999);
            const Double2 next2 = stage2 * splat(0.75) + next1 * splat(0.25);
            stage1 = flushDenormalPair(next1);
            stage2 = flushDenormalPair(next2);
            return Double2 { 0.5 * (input[0] + input[1]) + foldUnit(next2[0]), foldUnit(next2[1]) };
        }
    };

    // The effect's laws, once, for one sample (double) or four (Double4).

    /** The wet share of the output: 0.1 to 0.6 with the smoothed Y. */
    template <class V>
    [[gnu::always_inline]] inline V wetOf(V depth) noexcept
    {
        return 0.5 * depth + 0.1;
    }

    /** The feedback: 0.3 to 0.98 with the smoothed Y (0.3 for a depth that is no finite number). */
    template <class V>
    [[gnu::always_inline]] inline V feedbackOf(V depth) noexcept
    {
        return 0.3 + (0.98 - 0.3) * selectV<V>(absV(depth) < V {} + 0x1p1023, depth, V {});
    }

    using Glide = decltype(State::glide);
    static_assert(Glide::length >= runLength, "a run's glide fits its powers");

    // Resting: the depth and the delay time are the same for every sample. Held: their runs
    // come from the smoothers' closed form (HeldGlide), so a glide, as after every reset,
    // costs the resting path's loops plus working out the run's taps.
    template <ControlPath controls>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c, double beatMs, const Glide* glide)
    {
        constexpr bool resting = controls == ControlPath::resting;
        constexpr bool moving = controls == ControlPath::moving;
        const double* x = b.x;
        const double* y = b.y;

        double depth = s.depth, delayTime = s.delayTime;
        Feedback filters { Double2 { s.l1, s.r1 }, Double2 { s.l2, s.r2 } };
        double targetOf = std::numeric_limits<double>::quiet_NaN();
        double target = 0.0;
        if constexpr (! moving)
            target = tempoDelaySamples(x[0], beatMs, s.sampleRate);

        double wets[runLength], feedbacks[runLength], delays[runLength];
        double depths[runLength] {}; // read four at a time up to m rounded up
        if constexpr (resting)
        {
            wets[0] = wetOf(depth);
            feedbacks[0] = feedbackOf(depth);
        }

        for (int start = 0; start < b.n; start += runLength)
        {
            const int m = std::min(runLength, b.n - start);

            // A smoothed delay stays between its start and its targets: a bound on the run's
            // shortest echo before it is worked out.
            double targets[runLength];
            double shortest = delayTime;
            if constexpr (moving)
                for (int i = 0; i < m; ++i)
                {
                    if (x[start + i] != targetOf)
                    {
                        targetOf = x[start + i];
                        target = tempoDelaySamples(targetOf, beatMs, s.sampleRate);
                    }
                    targets[i] = target;
                    shortest = std::min(shortest, target);
                }
            if constexpr (controls == ControlPath::gliding)
            {
                shortest = std::min(shortest, target);
                glide->run(depth, y[0], depths, m);
                glide->run(delayTime, target, delays, m);
                for (int i = 0; i < m; i += 4) // the lanes past m are never used
                {
                    const Double4 v = loadV<Double4>(depths + i);
                    storeV(wetOf(v), wets + i);
                    storeV(feedbackOf(v), feedbacks + i);
                }
            }

            if (! (shortest > m))
            {
                // An echo shorter than the run: sample by sample, each read after the last write.
                for (int i = 0; i < m; ++i)
                {
                    double wet = wets[resting ? 0 : i], feedback = feedbacks[resting ? 0 : i];
                    double d = delayTime;
                    if constexpr (moving)
                    {
                        depth = smooth(depth, y[start + i], c);
                        wet = wetOf(depth);
                        feedback = feedbackOf(depth);
                        delayTime = smooth(delayTime, targets[i], c);
                        d = delayTime;
                    }
                    if constexpr (controls == ControlPath::gliding)
                        d = delays[i];
                    const Double2 input = b.input(start + i);
                    const Double2 echo = readLinear(s.leftLine, s.rightLine, d);
                    writeAndAdvance(s.leftLine, s.rightLine, filters.step(echo, input, feedback));
                    b.output(start + i, input + (echo - input) * splat(wet));
                }
                continue;
            }

            double scratchL[runLength], scratchR[runLength];
            double* toLeft = s.leftLine.runSlot(scratchL, m);
            double* toRight = s.rightLine.runSlot(scratchR, m);
            if constexpr (! moving)
            {
                // The echoes first as arrays, then one filters' loop for resting and gliding.
                double echoL[runLength], echoR[runLength];
                if constexpr (resting)
                    readLinearRun(s.leftLine, s.rightLine, delayTime, echoL, echoR, m);
                else
                    readLinearGlideRun(s.leftLine, s.rightLine, delays, echoL, echoR, m);
                for (int i = 0; i < m; ++i)
                {
                    const Double2 input = b.input(start + i);
                    const Double2 echo { echoL[i], echoR[i] };
                    const Double2 line = filters.step(echo, input, feedbacks[resting ? 0 : i]);
                    toLeft[i] = line[0];
                    toRight[i] = line[1];
                    b.output(start + i, input + (echo - input) * splat(wets[resting ? 0 : i]));
                }
            }
            else
            {
                // One loop, so that the smoothers' chains and the filters' chain overlap; the
                // reads reach only samples written before the run.
                const DelayHead left = s.leftLine.head(), right = s.rightLine.head();
                for (int i = 0; i < m; ++i)
                {
                    depth = smooth(depth, y[start + i], c);
                    delayTime = smooth(delayTime, targets[i], c);
                    const Double2 echo = readLinearInRun(left, right, delayTime, i);
                    const Double2 input = b.input(start + i);
                    const Double2 line = filters.step(echo, input, feedbackOf(depth));
                    toLeft[i] = line[0];
                    toRight[i] = line[1];
                    b.output(start + i, input + (echo - input) * splat(wetOf(depth)));
                }
            }
            s.leftLine.writeRun(toLeft, m);
            s.rightLine.writeRun(toRight, m);
        }

        s.depth = depth;
        s.delayTime = delayTime;
        s.l1 = filters.stage1[0];
        s.r1 = filters.stage1[1];
        s.l2 = filters.stage2[0];
        s.r2 = filters.stage2[1];
    }

    // Held, built on its own (with its own per-CPU clones): inlined next to the resting render,
    // every change to it moved the resting loop's values around.
    QUORVANE_HOT_LOOP void renderHeld(State& s, const double* const* in, double* const* out, int n, double c,
                                      double beatMs)
    {
        s.glide.prepare(c);
        render<ControlPath::gliding>(s, StereoBlock(in, out, n), c, beatMs, &s.glide);
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(60.0);
    const double beatMs = beatLengthMs(tempo);
    const StereoBlock block(in, out, n);
    const double* x = block.x;
    const double* y = block.y;

    switch (pathOf(n, { x, y }, [&] {
        return isSettled(depth, y[0], c) && isSettled(delayTime, tempoDelaySamples(x[0], beatMs, sampleRate), c);
    }))
    {
        case ControlPath::moving: render<ControlPath::moving>(*this, block, c, beatMs, nullptr); break;
        case ControlPath::resting: render<ControlPath::resting>(*this, block, c, beatMs, nullptr); break;
        case ControlPath::gliding: renderHeld(*this, in, out, n, c, beatMs); break;
    }
}

} // namespace Quorvane::PingPong
