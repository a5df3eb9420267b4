// Plain per-sample reference: PlainPitcha in tests/dsp/references/PlainDelays.h.
#include "dsp/kernels/Pitcha.h"

#include "dsp/HotLoop.h"

#include <limits>

namespace Quorvane::Pitcha
{

void State::reset()
{
    mix = 0.0;
    inverseRate = safeDivide(1.0, sampleRate); // a zero rate must not reach the phase maths as infinity
    shifter.reset();
    rightLine.reset(200000);
    leftLine.reset(200000);
}

namespace
{
    constexpr double windowMs = 40.0; // what the heads sweep

    // With resting set, X and Y are constant over the block and the mix and window smoothers
    // sit on their fixed points.
    // Forced inline: only code inlined into process() gets its per-CPU clones.
    template <bool resting>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c60, double c30)
    {
        const double* x = b.x;
        const double* y = b.y;
        const double windowTarget = windowMs * s.sampleRate * 0.001;

        // Histories live in registers during the block: the line writes could alias them.
        double mix = s.mix;
        TwoHeadShifter heads = s.shifter;

        // The head rate's exp is recomputed only when X changes.
        double intervalOf = std::numeric_limits<double>::quiet_NaN();
        double increment = 0.0;
        bool zeroInterval = false;

        for (int i = 0; i < b.n; ++i)
        {
            if constexpr (! resting)
                mix = smooth(mix, y[i], c60);

            if (x[i] != intervalOf)
            {
                intervalOf = x[i];
                const double semitones = clampValue(curve(intervalOf, -12.0, 12.0, 1.0), -48.0, 48.0);
                increment = TwoHeadShifter::increment(semitones, windowMs, s.inverseRate);
                zeroInterval = semitones == 0.0;
            }

            if constexpr (! resting)
                heads.glideWindow(windowTarget, c30);
            heads.step(increment, zeroInterval);
            const Double2 shifted = heads.read(s.leftLine, s.rightLine);
            const Double2 input = b.input(i);
            writeAndAdvance(s.leftLine, s.rightLine, input);

            b.output(i, input + (shifted - input) * splat(mix));
        }

        s.mix = mix;
        s.shifter = heads;
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c60 = slide(60.0);
    const double c30 = slide(30.0);
    inverseRate = safeDivide(1.0, sampleRate); // a zero rate must not reach the phase maths as infinity
    const StereoBlock block(in, out, n);
    const double* y = block.y;

    if (block.controlsConstant() && smooth(mix, y[0], c60) == mix
        && smooth(shifter.window, 40.0 * sampleRate * 0.001, c30) == shifter.window)
        render<true>(*this, block, c60, c30);
    else
        render<false>(*this, block, c60, c30);
}

} // namespace Quorvane::Pitcha
