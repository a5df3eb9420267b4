#include "dsp/kernels/PingPong.h"

#include "dsp/HotLoop.h"

#include "dsp/StereoPair.h"

#include <limits>

namespace Quorvane::PingPong
{

void State::reset()
{
    depth = 0.0;
    delayTime = 0.0;
    l1 = l2 = r1 = r2 = 0.0;
    leftLine.reset("m_delay_6", 400000);
    rightLine.reset("m_delay_5", 400000);
}

namespace
{
    // With resting set, X and Y are constant over the block and both smoothers sit on their
    // fixed points, so the depth and the delay time are the same for every sample.
    // Inlined into each per-CPU build of process(): stepped by the base build and tested by the
    // FMA build, the smoothers' fixed points differ in the last bit and the block never rests.
    template <bool resting>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c, double beatMs)
    {
        const double* x = b.x;
        const double* y = b.y;

        // Histories live in registers during the block: the line writes could alias them.
        // Lane 0 of the stages filters into the left line, lane 1 into the right line.
        double depth = s.depth, delayTime = s.delayTime;
        Double2 stage1 { s.l1, s.r1 }, stage2 { s.l2, s.r2 };
        double wet = 0.5 * depth + 0.1;
        double feedback = curve(depth, 0.3, 0.98, 1.0);

        double targetOf = std::numeric_limits<double>::quiet_NaN();
        double target = 0.0;

        for (int i = 0; i < b.n; ++i)
        {
            if constexpr (! resting)
            {
                depth = smooth(depth, y[i], c);
                wet = 0.5 * depth + 0.1;
                feedback = curve(depth, 0.3, 0.98, 1.0);
                if (x[i] != targetOf)
                {
                    targetOf = x[i];
                    target = tempoDelaySamples(targetOf, beatMs, s.sr);
                }
                delayTime = smooth(delayTime, target, c);
            }

            const Double2 input = b.input(i);
            const Double2 echo = readLinear(s.leftLine, s.rightLine, delayTime);
            const Double2 crossed { echo[1], echo[0] }; // right echo to the left line and back
            const Double2 next1 = stage1 + (splat(feedback) * crossed - stage1) * splat(0.999);
            const Double2 next2 = stage2 + (next1 - stage2) * splat(0.25);
            writeAndAdvance(s.leftLine, s.rightLine,
                            Double2 { 0.5 * (input[0] + input[1]) + foldUnit(next2[0]), foldUnit(next2[1]) });
            stage1 = flushDenormalPair(next1);
            stage2 = flushDenormalPair(next2);

            b.output(i, input + (echo - input) * splat(wet));
        }

        s.depth = depth;
        s.delayTime = delayTime;
        s.l1 = stage1[0];
        s.r1 = stage1[1];
        s.l2 = stage2[0];
        s.r2 = stage2[1];
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    const double beatMs = beatLengthMs(tempo);
    const StereoBlock block(in, out, n);
    const double* x = block.x;
    const double* y = block.y;

    if (block.controlsConstant() && smooth(depth, y[0], c) == depth
        && smooth(delayTime, tempoDelaySamples(x[0], beatMs, sr), c) == delayTime)
        render<true>(*this, block, c, beatMs);
    else
        render<false>(*this, block, c, beatMs);
}

} // namespace Quorvane::PingPong
