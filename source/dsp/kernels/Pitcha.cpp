#include "dsp/kernels/Pitcha.h"

#include <limits>

namespace Quorvane::Pitcha
{

void State::reset()
{
    mix = 0.0;
    inverseRate = 1.0 / sr;
    shifter.reset();
    rightLine.reset("m_delay_1", 200000);
    leftLine.reset("m_delay_2", 200000);
}

void State::process(const double* const* in, double* const* out, int n)
{
    const double c60 = slideCoefficient(60.0, sr);
    const double c30 = slideCoefficient(30.0, sr);
    inverseRate = 1.0 / sr;
    const double windowTarget = 40.0 * sr * 0.001;
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];
    double* outL = out[0];
    double* outR = out[1];

    // Histories live in registers during the block: the line writes could alias them.
    double smoothMix = mix;
    TwoHeadShifter heads = shifter;

    // The head rate's exp is recomputed only when X changes.
    double intervalOf = std::numeric_limits<double>::quiet_NaN();
    double increment = 0.0;
    bool zeroInterval = false;

    for (int i = 0; i < n; ++i)
    {
        smoothMix = smooth(smoothMix, y[i], c60);

        if (x[i] != intervalOf)
        {
            intervalOf = x[i];
            const double semitones = clampValue(curve(intervalOf, -12.0, 12.0, 1.0), -48.0, 48.0);
            increment = inverseRate * (noteToHz(60.0 + semitones) - 261.625977) * -0.094875;
            zeroInterval = semitones == 0.0;
        }

        heads.step(increment, windowTarget, c30, zeroInterval);
        const double shiftedR = heads.read(rightLine);
        const double shiftedL = heads.read(leftLine);
        rightLine.write(inR[i]);
        leftLine.write(inL[i]);
        rightLine.advance();
        leftLine.advance();

        outL[i] = inL[i] + (shiftedL - inL[i]) * smoothMix;
        outR[i] = inR[i] + (shiftedR - inR[i]) * smoothMix;
    }

    mix = smoothMix;
    shifter = heads;
}

} // namespace Quorvane::Pitcha
