#include "dsp/kernels/Drilla.h"

#include "dsp/HotLoop.h"

#include "dsp/StereoPair.h"

#include <limits>

namespace Quorvane::Drilla
{

void State::reset()
{
    mix = 0.0;
    sampleCount = 0.0;
    chunkIndex = 0.0;
    restart = 0.0;
    leftLine.reset("m_delay_2", 800000);
    rightLine.reset("m_delay_3", 800000);
}

namespace
{
    // With resting set, X and Y are constant over the block and the mix sits on its fixed point.
    // Inlined into each per-CPU build of process(): stepped by the base build and tested by the
    // FMA build, the smoothers' fixed points differ in the last bit and the block never rests.
    template <bool resting>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c, double beatMs)
    {
        const double* x = b.x;
        const double* y = b.y;

        // Histories live in registers during the block: the line writes could alias them.
        double mix = s.mix, count = s.sampleCount, index = s.chunkIndex;
        bool restart = s.restart != 0.0;

        // Chunk length and repeats change only with X; they are recomputed only then.
        double chunkOf = std::numeric_limits<double>::quiet_NaN();
        double chunk = 0.0, repeats = 0.0;

        for (int i = 0; i < b.n; ++i)
        {
            if constexpr (! resting)
                mix = smooth(mix, y[i], c);

            if (x[i] != chunkOf)
            {
                chunkOf = x[i];
                chunk = s.sr * 0.001 * chunkLengthMs(roundHalfAway(curve(chunkOf, 1.0, 7.0, 1.0)), beatMs);
                repeats = curve(1.0 - chunkOf, 4.0, 16.0, 1.0);
            }

            double trigger = 0.0;
            if (restart)
            {
                count = 0.0;
            }
            else
            {
                count = flushDenormal(count + 1.0);
                if (chunk > 0.0 && chunk <= count)
                {
                    count -= chunk * std::trunc(count / chunk);
                    trigger = 1.0;
                }
            }

            index = flushDenormal(index + trigger);
            if (repeats > 0.0 && repeats <= index)
                index -= repeats * std::trunc(index / repeats);

            const Double2 input = b.input(i);
            // The index is small and never negative: a conversion truncates it more cheaply
            // than std::trunc.
            const Double2 replay = readLinear(s.leftLine, s.rightLine, (double) (int64_t) index * chunk);
            writeAndAdvance(s.leftLine, s.rightLine, input);

            b.output(i, input + (replay - input) * splat(mix));

            // The count never goes below 0, so trunc(count) > chunk needs count > chunk first;
            // with a chunk above 0 the count is always below it here.
            restart = chunk < count && chunk < std::trunc(count);
        }

        s.mix = mix;
        s.sampleCount = count;
        s.chunkIndex = index;
        s.restart = restart ? 1.0 : 0.0;
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    const double beatMs = beatLengthMs(tempo);
    const StereoBlock block(in, out, n);
    const double* y = block.y;

    if (block.controlsConstant() && smooth(mix, y[0], c) == mix)
        render<true>(*this, block, c, beatMs);
    else
        render<false>(*this, block, c, beatMs);
}

} // namespace Quorvane::Drilla
