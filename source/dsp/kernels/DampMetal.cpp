#include "dsp/kernels/DampMetal.h"

#include "dsp/HotLoop.h"

#include "dsp/StereoPair.h"

namespace Quorvane::DampMetal
{

void State::reset()
{
    tone = 0.0;
    delayTime = 0.0;
    leftFeedback = rightFeedback = 0.0;
    leftLine.reset("m_delay_4", 192000);
    rightLine.reset("m_delay_3", 192000);
}

namespace
{
    double delayTarget(double x, double sampleRate) noexcept { return sampleRate * 0.001 * curve(x, 1.0, 40.0, 2.0); }

    // With resting set, X and Y are constant over the block and both smoothers sit on their
    // fixed points: damping, delay and drive are the same for every sample.
    // Forced inline: only code inlined into process() gets its per-CPU clones.
    template <bool resting>
    [[gnu::always_inline]] inline void render(State& s, const StereoBlock& b, double c)
    {
        const double* x = b.x;
        const double* y = b.y;

        // Histories live in registers during the block: the line writes could alias them.
        double tone = s.tone, delayTime = s.delayTime;
        Double2 feedback { s.leftFeedback, s.rightFeedback };
        double damping = 0.25 * tone + 0.3;
        double drive = b.n > 0 ? 0.4 * y[0] + 0.6 : 0.0;

        for (int i = 0; i < b.n; ++i)
        {
            if constexpr (! resting)
            {
                tone = smooth(tone, x[i], c);
                damping = 0.25 * tone + 0.3;
                delayTime = smooth(delayTime, delayTarget(x[i], s.sr), c);
                drive = 0.4 * y[i] + 0.6;
            }

            const Double2 input = b.input(i);
            const Double2 echo = readCubic(s.leftLine, s.rightLine, delayTime);
            const Double2 saturated = tanhPair(splat(drive) * echo);
            const Double2 next = feedback + (saturated - feedback) * splat(damping);
            writeAndAdvance(s.leftLine, s.rightLine, input + next);
            feedback = flushDenormalPair(next);

            b.output(i, splat(0.5) * (input + echo));
        }

        s.tone = tone;
        s.delayTime = delayTime;
        s.leftFeedback = feedback[0];
        s.rightFeedback = feedback[1];
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(30.0, sr);
    const StereoBlock block(in, out, n);
    const double* x = block.x;

    if (block.controlsConstant() && smooth(tone, x[0], c) == tone
        && smooth(delayTime, delayTarget(x[0], sr), c) == delayTime)
        render<true>(*this, block, c);
    else
        render<false>(*this, block, c);
}

} // namespace Quorvane::DampMetal
