#include "dsp/kernels/BotDelay.h"

#include "dsp/HotLoop.h"

#include "dsp/StereoPair.h"

#include <limits>

namespace Quorvane::BotDelay
{

void State::reset()
{
    delayTime = 0.0;
    shifter.reset();
    inverseRate = safeDivide(1.0, sr); // a zero rate must not reach the phase maths as infinity
    leftEchoLine.reset("m_delay_4", 400000);
    rightEchoLine.reset("m_delay_3", 400000);
    leftShifterLine.reset("m_delay_2", 200000);
    rightShifterLine.reset("m_delay_1", 200000);
}

namespace
{
    double windowMs(double y) noexcept { return curve(1.0 - y, 60.0, 200.0, 1.5); }

    // With resting set, X and Y are constant over the block and the delay and window
    // smoothers sit on their fixed points.
    // Forced inline: only code inlined into process() gets its per-CPU clones.
    template <bool resting>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c20, double c30, double beatMs)
    {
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

        for (int i = 0; i < b.n; ++i)
        {
            if constexpr (! resting)
            {
                if (x[i] != delayOf)
                {
                    delayOf = x[i];
                    target = tempoDelaySamples(delayOf, beatMs, s.sr);
                }
                delayTime = smooth(delayTime, target, c20);
            }

            const Double2 echo = readCubic(s.leftEchoLine, s.rightEchoLine, delayTime);

            if (y[i] != depthOf)
            {
                depthOf = y[i];
                feedback = curve(depthOf, 0.3, 0.8, 1.2);
                const double semitones = clampValue(curve(depthOf, 0.0, 24.0, 1.0), -48.0, 48.0);
                const double ms = windowMs(depthOf);
                increment = TwoHeadShifter::increment(semitones, ms, s.inverseRate);
                windowTarget = ms * s.sr * 0.001;
                zeroInterval = semitones == 0.0;
            }

            if constexpr (! resting)
                heads.glideWindow(windowTarget, c30);
            heads.step(increment, zeroInterval);
            const Double2 shifted = tanhPair(heads.read(s.leftShifterLine, s.rightShifterLine));

            const Double2 input = b.input(i);
            writeAndAdvance(s.leftEchoLine, s.rightEchoLine, input + shifted);
            writeAndAdvance(s.leftShifterLine, s.rightShifterLine, echo * splat(feedback));

            b.output(i, splat(0.5) * (input + echo));
        }

        s.delayTime = delayTime;
        s.shifter = heads;
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c20 = slideCoefficient(20.0, sr);
    const double c30 = slideCoefficient(30.0, sr);
    inverseRate = safeDivide(1.0, sr); // a zero rate must not reach the phase maths as infinity
    const double beatMs = beatLengthMs(tempo);
    const StereoBlock block(in, out, n);
    const double* x = block.x;
    const double* y = block.y;

    if (block.controlsConstant()
        && smooth(delayTime, tempoDelaySamples(x[0], beatMs, sr), c20) == delayTime
        && smooth(shifter.window, windowMs(y[0]) * sr * 0.001, c30) == shifter.window)
        render<true>(*this, block, c20, c30, beatMs);
    else
        render<false>(*this, block, c20, c30, beatMs);
}

} // namespace Quorvane::BotDelay
