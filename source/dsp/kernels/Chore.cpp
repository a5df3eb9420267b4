#include "dsp/kernels/Chore.h"

#include "dsp/FastMath.h"

#include <limits>

namespace Quorvane::Chore
{

void State::reset()
{
    feedback = 0.0;
    phase = 0.0;
    inverseRate = 1.0 / sr;
    rightFeedback = leftFeedback = 0.0;
    rightLine.reset("m_delay_3", 200000);
    leftLine.reset("m_delay_4", 200000);
}

void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(30.0, sr);
    inverseRate = 1.0 / sr;
    const double msToSamples = sr * 0.001;
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];
    double* outL = out[0];
    double* outR = out[1];

    // Histories live in registers during the block: the line writes could alias them.
    double gain = feedback;
    double lfo = phase;
    double2 state { leftFeedback, rightFeedback };

    // The rate's power is recomputed only when X changes.
    double rateOf = std::numeric_limits<double>::quiet_NaN();
    double step = 0.0;

    for (int i = 0; i < n; ++i)
    {
        gain = smooth(gain, curve(y[i], 0.0, 0.98, 1.0), c);

        if (x[i] != rateOf)
        {
            rateOf = x[i];
            step = inverseRate * curve(rateOf, 0.001, 8.0, 2.5);
        }
        lfo = wrapUnit(lfo + step);

        const double tri = lfo < 0.5 ? 2.0 * lfo : 1.0 - 2.0 * (lfo - 0.5);
        const double d = msToSamples * curve(tri, 11.0, 30.0, 1.0);

        const double2 input { inL[i], inR[i] };
        const double2 echo { leftLine.readCubic(d), rightLine.readCubic(d) };
        state = splat(0.8) * state + splat(0.2) * splat(gain) * fastTanh(echo);
        const double2 written = input + state;
        rightLine.write(written[1]);
        leftLine.write(written[0]);
        rightLine.advance();
        leftLine.advance();
        state = flushDenormal(state);

        const double2 output = splat(0.5) * (input + echo);
        outL[i] = output[0];
        outR[i] = output[1];
    }

    feedback = gain;
    phase = lfo;
    leftFeedback = state[0];
    rightFeedback = state[1];
}

} // namespace Quorvane::Chore
